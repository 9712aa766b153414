#include "library/QYLibraryController.h"

#include "foundation/MuraLogger.h"
#include "foundation/ServiceSlot.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserError.h"

#include <QUrl>

namespace {
QYLibraryController* gSharedController = nullptr;
}

QYLibraryController::QYLibraryController(QYTabrinoLibrary::Options libraryOptions)
    : m_libraryOptions(std::move(libraryOptions))
{
    gSharedController = this;
}

QYLibraryController::~QYLibraryController()
{
    closeAllDocuments();
    if (gSharedController == this)
        gSharedController = nullptr;
}

std::shared_ptr<LibraryControllerUI> QYLibraryController::ui()
{
    if (auto registered = ServiceSlot<LibraryControllerUI>::get())
        return registered;
    static const auto none = std::make_shared<LibraryControllerUI>();
    return none;
}

QYLibraryController* QYLibraryController::sharedController()
{
    return gSharedController;
}

void QYLibraryController::closeAllDocuments()
{
    if (!m_document)
        return;
    QYTabrinoLibraryPtr document = std::move(m_document);
    // The session's parts are the library's last ones: closing takes them down first.
    document->close();
    m_session.reset();
}

void QYLibraryController::releaseDocument(const QYTabrinoLibrary* library)
{
    if (m_document.get() != library)
        return;
    m_session.reset();
    m_document.reset();
}

void QYLibraryController::openDocument(const QString& packagePath, bool display, Completion completion,
                                       bool forceRebuild)
{
    MuraLogger::info(QStringLiteral("#open Open document ") + packagePath);
    if (m_currentlyOpening >= 1) {
        MuraLogger::warning(QStringLiteral("#open Cannot open ") + packagePath
                            + QStringLiteral(" because another opening process is currently happening."));
        return;
    }
    ++m_currentlyOpening;
    UserDefaults::standard().setValue(lastOpenDocumentKey(), QUrl::fromLocalFile(packagePath).toString());
    UserDefaults::standard().synchronize();
    ui()->hideFirstLaunchWindow();

    closeAllDocuments();
    MuraLogger::info(QStringLiteral("#open Did close previous document"));

    QYTabrinoLibraryPtr library = QYTabrinoLibrary::create(m_libraryOptions);
    const Result<void, DomainError> opened = library->read(packagePath, QStringLiteral("library"), forceRebuild);
    std::optional<DomainError> error;
    if (opened) {
        m_document = library;
        m_session = libraryShell()->openSession(library);
        ui()->noteRecentDocument(library->fileURL());
        if (display && m_session)
            m_session->showWindow();
    } else {
        error = opened.error();
        library.reset();
    }
    m_currentlyOpening = std::max(0, m_currentlyOpening - 1);
    if (completion)
        completion(m_document && !error ? m_document : nullptr, false, error);
}

void QYLibraryController::openDefaultDocument(bool display, std::function<void()> block)
{
    MuraLogger::info(QStringLiteral("#open openDefaultDocumentAndDisplay"));
    if (m_document || m_currentlyOpening >= 1) {
        if (block)
            block();
        return;
    }
    QString path;
    const QStringList recent = ui()->recentDocumentPaths();
    if (!recent.isEmpty()) {
        path = recent.first();
    } else {
        const QString stored = UserDefaults::standard().stringForKey(lastOpenDocumentKey());
        const QUrl url(stored);
        if (!stored.isEmpty() && !url.isLocalFile()) {
            MuraLogger::warning(QStringLiteral("Last URL: ") + stored);
            ui()->showFirstLaunchWindow();
            return;
        }
        path = url.toLocalFile();
    }
    if (path.isEmpty()) {
        ui()->showFirstLaunchWindow();
        return;
    }
    openDocument(path, display,
                 [this, block](const QYTabrinoLibraryPtr& document, bool, const std::optional<DomainError>&) {
                     if (document) {
                         ui()->hideFirstLaunchWindow();
                         if (block)
                             block();
                     } else {
                         ui()->showFirstLaunchWindow();
                     }
                 });
}

DomainError QYLibraryController::openUntitledDocument() const
{
    return UserError{QStringLiteral("Message")}.error();
}

bool QYLibraryController::presentError(const DomainError& error)
{
    if ((error.domain == UserError::kDomain && error.code == UserError::kCode)
        || isDocumentReadError(error, DocumentReadError::invalidFormat)
        // An old library: the migration question has just been answered, nothing more to say.
        || isDocumentReadError(error, DocumentReadError::shouldNotOpen))
        return false;
    MuraLogger::warning(QStringLiteral("Library Error ") + error.domain + QLatin1Char(' ') + QString::number(error.code)
                        + QStringLiteral(": ") + error.localizedDescription());
    return ui()->presentError(error);
}
