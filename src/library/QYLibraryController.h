#pragma once

#include "library/LibraryShell.h"
#include "library/QYTabrinoLibrary.h"

#include "foundation/DomainError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What the library controller needs of the windows: the first-launch window, error presentation
// and the recent-documents list. The application registers one (ServiceSlot); without it nothing
// is shown.
class LibraryControllerUI
{
public:
    virtual ~LibraryControllerUI() = default;
    virtual void showFirstLaunchWindow() {}
    virtual void hideFirstLaunchWindow() {}
    // Shows the error; true when the user saw it.
    virtual bool presentError(const DomainError& /*error*/) { return false; }
    // Package paths of the recent-documents list, newest first.
    virtual QStringList recentDocumentPaths() const { return {}; }
    virtual void noteRecentDocument(const QString& /*packagePath*/) {}
};

// The gate through which every library is opened: one library at a time, the open one closed
// before the next opens, a second opening refused while one runs, no untitled documents.
// Main thread only.
class QYLibraryController
{
public:
    using Completion = std::function<void(const QYTabrinoLibraryPtr& document, bool alreadyOpen,
                                          const std::optional<DomainError>& error)>;

    // The last opened package is kept in the standard user defaults.
    explicit QYLibraryController(QYTabrinoLibrary::Options libraryOptions = {});
    ~QYLibraryController(); // closes the open library
    QYLibraryController(const QYLibraryController&) = delete;
    QYLibraryController& operator=(const QYLibraryController&) = delete;

    // The controller of the process (the last one made that still exists).
    static QYLibraryController* sharedController();

    int currentlyOpening() const { return m_currentlyOpening; }
    void setCurrentlyOpening(int value) { m_currentlyOpening = value; }
    const QYTabrinoLibraryPtr& currentDocument() const { return m_document; }
    // The application's side of the open library (its modules and window), made by the shell.
    const std::shared_ptr<LibraryOwner>& currentSession() const { return m_session; }

    // Closes the open library, then opens the package; `completion` gets the library or the
    // error. Refused (logged, completion not called) while another opening runs.
    void openDocument(const QString& packagePath, bool display, Completion completion, bool forceRebuild = false);
    // The package under the name the other layers use.
    void openDocumentAtUrl(const QString& packagePath) { openDocument(packagePath, true, {}); }
    // Makes sure a library is open or opening, then runs `block`; the last library is opened when
    // none is, and the first-launch window shown when there is nothing to open.
    void openDefaultDocument(bool display, std::function<void()> block = {});
    // Always refused: error domain "com.borvane.error", code 1, description "Message".
    DomainError openUntitledDocument() const;
    // The refusal of untitled documents and a package without a valid identity are not shown;
    // anything else is logged and handed to the window layer.
    bool presentError(const DomainError& error);
    void closeAllDocuments();
    // A library that closed itself (the full resync) is let go of, so that it can be destroyed.
    void releaseDocument(const QYTabrinoLibrary* library);

    static QString lastOpenDocumentKey() { return QStringLiteral("QYPrefLastOpenDocumentURL"); }

private:
    static std::shared_ptr<LibraryControllerUI> ui();

    QYTabrinoLibrary::Options m_libraryOptions;
    QYTabrinoLibraryPtr m_document;
    std::shared_ptr<LibraryOwner> m_session;
    int m_currentlyOpening = 0;
};
