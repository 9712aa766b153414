#pragma once

#include <QString>

class AppActions;
class LibraryControllerUI;

// Registers, in this one place at start-up, the services the lower layers reach through their
// slots: the library layer's own (sync, records), the analysis for the records and for typed
// values, the import's desktop notifications, the shell of the open library (import module reading
// its scripts from `scriptsFolder`, window), the library controller's windows, the error alert and
// the kit's link to the open library. Removed again when the guard goes.
class AppServices
{
public:
    AppServices(AppActions& actions, LibraryControllerUI& controllerUI, const QString& scriptsFolder = {});
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;
};
