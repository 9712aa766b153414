#pragma once

#include "app/WebLinks.h"

// The actions of the application menu and of the Help menu, which belong to no library. The
// application delegate answers them; the windows' menus send them.
class AppActions
{
public:
    virtual ~AppActions() = default;
    virtual void doCreateNewDocument() = 0;
    virtual void doOpenDocument() = 0;
    // A new library filled with generated documents, at a place and in a currency the user picks.
    virtual void doGenerateFakeData() = 0;
    virtual void doQuit() = 0;
    // The application settings window (Edit › Preferences).
    virtual void doShowAppSettings() = 0;
    // The scanner window; with the file mode each scan is first written as a file of a chosen type.
    virtual void doImportFromScanner() = 0;
    virtual void doImportFromScannerWithFileMode() = 0;
    virtual void doShowWebPage(WebLinks::Page page) = 0;
    virtual void doShowSupportForm() = 0;
    virtual void doOpenBugReport() = 0;
    virtual void doOpenFeatureRequest() = 0;
    virtual void doOpenLogFile() = 0;
    virtual void checkForUpdates() = 0;
    virtual void checkForBetaUpdates() = 0;
    virtual void doError() = 0;
    virtual void doCrash() = 0;
    // The Debug menu's items are shown only with the "Debug" setting.
    virtual bool debugItemsVisible() const = 0;
};
