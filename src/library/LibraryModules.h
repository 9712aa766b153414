#pragma once

#include "library/SampleLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class OperationQueue;
class QYTabrinoLibrary;

// The modules of higher layers that work on an open library (import, observed folders, report,
// export) and the library window. They hold the library weakly; setLibrary(nullptr) detaches them.
class LibraryModule
{
public:
    virtual ~LibraryModule() = default;
    virtual void setLibrary(const std::shared_ptr<QYTabrinoLibrary>& library) = 0;
};

class LibraryImportModule : public LibraryModule
{
public:
    // The import operation queue; nullptr before the module has one.
    virtual OperationQueue* importQueue() = 0;
    // The window exists: start the queue's normal work and the observed folders.
    virtual void configure() = 0;
    // Scanned image data to import.
    virtual void addImportWithData(const QByteArray& /*data*/, const QString& /*uti*/) {}
};

class LibrarySourcesModule : public LibraryModule
{
public:
    // The folder paths this computer observes for the library.
    virtual QStringList getSourceFilePaths() const = 0;
};

// A drag's wait for promised files.
class LibraryDirectoryObserver
{
public:
    virtual ~LibraryDirectoryObserver() = default;
    virtual void stopObservingDirectories() = 0;
};

class LibraryWindowController : public LibraryModule
{
public:
    // Commits the edit in progress in the window, so that a value being typed reaches the records;
    // false when the edit could not be committed.
    virtual bool forceEndEditing() = 0;
    // The content view controller lets go of the library.
    virtual void clearRepresentedObject() = 0;
    // The first read of the library has been applied: the loading overlay can go.
    virtual void finishLoading() {}
};

// What the library asks of the higher layers. They register one object at start-up (ServiceSlot);
// without one the library opens with no modules and no window.
class LibraryShell
{
public:
    virtual ~LibraryShell() = default;

    virtual std::shared_ptr<LibraryImportModule> makeImportModule() { return nullptr; }
    virtual std::shared_ptr<LibraryModule> makeReport() { return nullptr; }
    virtual std::shared_ptr<LibraryModule> makeExporter() { return nullptr; }
    virtual std::shared_ptr<LibrarySourcesModule> makeSources() { return nullptr; }
    virtual std::shared_ptr<LibraryWindowController> makeWindowController() { return nullptr; }

    // A previous-generation package: ask whether to migrate it (modal; returns once answered).
    virtual void askToMigrateOldLibrary(const QString& /*packagePath*/) {}
    // Shows an error alert, later, on the main thread.
    virtual void showErrorAlert(const QString& message);
    // Opens a file with the application the desktop associates with it.
    virtual void openFile(const QString& /*path*/) {}
    // After the first read: the settings migration of older packages, the sample documents.
    virtual void migrateSettings(QYTabrinoLibrary& /*library*/) {}
    virtual void createFakePDFFiles(QYTabrinoLibrary& /*library*/) {}
    // The sample-data script for a new sample library; nothing where the program has no scripts.
    virtual SampleLibrary::SampleContentSource sampleContentSource() { return {}; }
};

// The registered shell, else one that makes nothing.
std::shared_ptr<LibraryShell> zqLibraryShell();
