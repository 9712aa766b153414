#pragma once

#include "import/ImportSteps.h"

#include "library/DocumentCounter.h"
#include "library/LibraryShell.h"
#include "library/SampleLibrary.h"

#include "window/QYState.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class Clock;
class MainWindowController;
class QYExport;
class QYImport;
class QYReport;
class QYSources;
class QYTabrinoLibrary;

// One open library as the program works on it: the library below, and above it the import
// module, the observed folders and the window, with the window's state (the search text, the
// document count). Opening attaches the modules in order, the window follows when it is to be
// shown; each joins the library's parts, so that closing the library takes them down in reverse
// order before the library's own. The exports and reports attach here, after the import and the
// observed folders, so that a running export ends first and the report module goes before it.
// Main thread.
class LibrarySession : public LibraryOwner, public std::enable_shared_from_this<LibrarySession>
{
public:
    struct Modules
    {
        ImportSteps importSteps = ImportSteps::standard();
        // The observed folders' clock; none: the system clock.
        std::shared_ptr<Clock> clock;
        // Makes the window controller; none: the library has no window.
        std::function<std::shared_ptr<MainWindowController>()> window;
        // Renders the invoices of a new sample library; none: they are left for a later opening.
        SampleLibrary::SamplePdfRenderer samplePdfRenderer;
    };

    // The session of a library that has just opened: its modules attached, no window yet.
    static std::shared_ptr<LibrarySession> open(std::shared_ptr<QYTabrinoLibrary> library, Modules modules);
    // Closes the library, which takes the modules and the window down.
    ~LibrarySession() override;
    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;

    // The session of the current library; nothing between libraries.
    static std::shared_ptr<LibrarySession> current();

    // --- LibraryOwner ---
    void showWindow() override;
    bool commitEditing() override;
    void loadingFinished() override;

    const std::shared_ptr<QYTabrinoLibrary>& library() const { return m_library; }
    const std::shared_ptr<QYImport>& import() const { return m_import; }
    const std::shared_ptr<QYSources>& sources() const { return m_sources; }
    // The export module; nothing once the library has begun to close.
    QYExport* exporter() const { return m_exporter.get(); }
    // The report module: the report sheet and printing of the documents' PDFs.
    QYReport* report() const { return m_report.get(); }
    MainWindowController* windowController() const { return m_window.get(); }

    // The window state the library's window shares, made with the session.
    const std::shared_ptr<QYState>& state() const { return m_state; }
    // The text the list is searched for: the window's search field; set here, it goes into the field.
    const QString& searchString() const { return m_searchString; }
    void setSearchString(const QString& text);
    // The live documents of the library.
    qint64 count() const { return m_counter.count(); }
    // The summary for the support form and the log.
    QVariantMap libraryInfo() const;
    // False (with an alert) while imports are queued.
    bool windowShouldClose();

private:
    LibrarySession(std::shared_ptr<QYTabrinoLibrary> library, Modules modules);

    void attachModules();
    void logFirstSync() const;

    std::shared_ptr<QYTabrinoLibrary> m_library;
    Modules m_modules;
    std::shared_ptr<QYImport> m_import;
    std::shared_ptr<QYSources> m_sources;
    std::unique_ptr<QYExport> m_exporter;
    std::unique_ptr<QYReport> m_report;
    std::shared_ptr<MainWindowController> m_window;
    std::shared_ptr<QYState> m_state = std::make_shared<QYState>();
    QString m_searchString;
    bool m_loaded = false;
    DocumentCounter m_counter;
};
