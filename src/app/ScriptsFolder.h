#pragma once

#include <QString>

// Where the program finds its bundled scripts, from the folder of its own executable: the data
// folder of an installation (<prefix>/share/papyrant/scripts beside <prefix>/bin), else the build
// tree's resources/scripts (beside <build>/bin). Empty when neither exists: the import then runs
// without the feature script.
namespace ScriptsFolder {

QString locate(const QString& programFolder);

} // namespace ScriptsFolder
