#pragma once

#include "library/SampleLibrary.h"

#include <QString>

#include <memory>

class QYTabrinoLibrary;

// The application's side of one open library: its modules (import, observed folders) and its
// window. The shell makes it once the library has opened; what it builds joins the library's
// parts, so that closing the library takes both down in one pass.
class LibraryOwner
{
public:
    virtual ~LibraryOwner() = default;
    // Makes the library's window and releases the work that waits for it.
    virtual void showWindow() = 0;
    // Commits the edit in progress in the window, so that a value being typed reaches the records;
    // false when the edit could not be committed.
    virtual bool commitEditing() = 0;
    // The first read of the library has been applied: the loading overlay can go.
    virtual void loadingFinished() = 0;
};

// What the library asks of the higher layers. They register one object at start-up (ServiceSlot);
// without one a library opens with no modules and no window.
class LibraryShell
{
public:
    virtual ~LibraryShell() = default;

    // The application's side of a library that has just opened; nothing where there is none.
    virtual std::shared_ptr<LibraryOwner> openSession(const std::shared_ptr<QYTabrinoLibrary>& /*library*/)
    {
        return nullptr;
    }
    // A previous-generation package: ask whether to migrate it (modal; returns once answered).
    virtual void askToMigrateOldLibrary(const QString& /*packagePath*/) {}
    // Shows an error alert, later, on the main thread.
    virtual void showErrorAlert(const QString& message);
    // Opens a file with the application the desktop associates with it.
    virtual void openFile(const QString& /*path*/) {}
    // The sample-data script for a new sample library; nothing where the program has no scripts.
    virtual SampleLibrary::SampleContentSource sampleContentSource() { return {}; }
};

// The registered shell, else one that makes nothing.
std::shared_ptr<LibraryShell> libraryShell();
