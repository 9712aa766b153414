#pragma once

class QCoreApplication;

// Loads the program's texts for the user's language (German or English; English for any other
// language) from the translations built into the program.
namespace Translations {
void install(QCoreApplication& app);
}
