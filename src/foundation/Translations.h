#pragma once

class QCoreApplication;

// Loads the program's texts for the user's language (German or English; English for any other
// language) from the translations built into the program (its resources under ":/i18n"), and Qt's
// own texts where the system has them. The main program and the share program load them at start.
namespace Translations {
void install(QCoreApplication& app);
}
