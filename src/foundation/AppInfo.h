#pragma once

#include <QString>

// The process-wide debug switch: the user default "Debug" as a boolean (absent means false), read
// once at first use and kept unchanged until the program ends. Call it after the application object
// exists, since the settings file is named after the application.
bool zqIsDebug();

// The program's name and version as the application states them (QCoreApplication's
// applicationName and applicationVersion); "App" and "0.0" when they are not set. Read anew on
// each call.
QString zqAppName();
QString zqAppVersion();
