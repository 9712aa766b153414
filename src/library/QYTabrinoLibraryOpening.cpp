// Opening and closing a library: each step of the opening adds the part it set up to the
// library's parts; closing is the final save followed by taking the parts down in reverse order,
// and a failed opening takes down what it had built so far.

#include "library/QYTabrinoLibrary.h"

#include "library/LibraryInUseLock.h"
#include "library/LibraryShell.h"
#include "library/QYLibraryController.h"
#include "library/zqWebServer.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncLocalStorage.h"

#include "model/ModelStore.h"

#include "store/StoreSetup.h"

#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "foundation/XLogThrowException.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

void setCurrentLibraryReference(const std::shared_ptr<QYTabrinoLibrary>& library);

namespace {

DomainError engineError(const QString& message)
{
    return DomainError{QStringLiteral("SyncDataObserverCRDT"), 0, {{DomainError::kLocalizedDescriptionKey, message}}};
}

} // namespace

void QYTabrinoLibrary::letQueueFinish(OperationQueue& queue, const QString& what, int slowAfterMs)
{
    queue.cancelAllOperations();
    // No time limit: a read that a busy machine keeps beyond it still refers to the library, and
    // went on after the library was gone.
    QDeadlineTimer slow(slowAfterMs);
    bool told = false;
    // The loop waits for events (processEvents with a time would poll and keep a processor from
    // the operation it waits for); the tick wakes it to look at the queue.
    QTimer tick;
    tick.start(10);
    while (queue.operationCount() > 0) {
        if (!told && slow.hasExpired()) {
            told = true;
            MuraLogger::warning(QStringLiteral("#lib close: ") + what + QStringLiteral(" still running after ")
                                + QString::number(slowAfterMs) + QStringLiteral(" ms, waiting for it to end"));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

Result<void, DomainError> QYTabrinoLibrary::read(const QString& packagePath, const QString& typeName, bool forceRebuild)
{
    const QString prefix = logPrefix();
    setCurrentLibraryReference(shared_from_this());
    m_parts.add(QStringLiteral("current library"), [this] {
        UserDefaults::standard().synchronize();
        if (currentLibraryQuietly().get() == this)
            setCurrentLibraryReference(nullptr);
        UserDefaults::standard().synchronize();
    });
    MuraLogger::info(prefix + QStringLiteral(" read ") + packagePath + QLatin1Char(' ') + typeName);
    m_fileURL = packagePath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());

    const auto fail = [&](const DomainError& error) -> Result<void, DomainError> {
        MuraLogger::warning(prefix + QStringLiteral(" read failed: ") + error.localizedDescription());
        m_parts.tearDown();
        return Failure{error};
    };

    if (m_fileURL.isEmpty())
        return fail(documentReadError(DocumentReadError::invalidFormat));

    // A package of the previous generation is never opened as it is; the migration makes a new one.
    if (zqIsReadableFile(m_fileURL + QStringLiteral("/Database.sqlite"))) {
        libraryShell()->askToMigrateOldLibrary(m_fileURL);
        return fail(documentReadError(DocumentReadError::shouldNotOpen));
    }

    const FileResult<SyncInfoFile> info = readInfoFile(m_fileURL);
    // Change logs without the identity file: the cloud folder has not brought all of it yet.
    if (!info && !QFileInfo::exists(infoFileURL(m_fileURL))
        && QFileInfo(m_fileURL + QStringLiteral("/transactions")).isDir())
        return fail(incompleteLibraryError());
    if (!info)
        return fail(documentReadError(DocumentReadError::invalidFormat, info.error().message));
    if (info->workspaceId.isEmpty() || info->workspaceType != kSyncWorkspaceType)
        return fail(documentReadError(DocumentReadError::invalidFormat));
    if (info->apiVersion >= kSyncInfoNewerApiVersion)
        return fail(documentReadError(DocumentReadError::newerVersionRequired));
    // The workspace id becomes a folder name: only an identifier is accepted.
    if (checkInfoFile(*info) != SyncInfoCheck::valid)
        return fail(documentReadError(DocumentReadError::invalidFormat));

    m_workspaceId = info->workspaceId;
    // Before anything of this computer's is touched: the per-device folder, its database and the
    // temporary folder may be another process's, which a failed opening would take down with it.
    if (const auto held = holdPerDeviceFolder(); !held)
        return fail(held.error());
    // Made on demand while the library is open; it names the workspace, known from here on.
    m_parts.add(QStringLiteral("temporary folder"), [this] { removeTmpFolder(); });
    MuraLogger::info(prefix + QStringLiteral(" read doc will load"));

    auto firstSyncDone = std::make_shared<bool>(false);
    std::weak_ptr<QYTabrinoLibrary> weak = weak_from_this();
    m_n.add(zqInstanceUID(), OperationQueue::mainQueue(), [weak, firstSyncDone](const Notification&) {
        if (*firstSyncDone)
            return;
        if (auto strong = weak.lock()) {
            *firstSyncDone = true;
            strong->handleFirstSyncCompleted();
        }
    });
    m_parts.add(QStringLiteral("first sync observer"), [this] { m_n.remove(); });

    if (const auto opened = openStore(forceRebuild); !opened)
        return fail(opened.error());

    MuraLogger::info(prefix + QStringLiteral(" read doc load"));
    XLogAssert(isMainThread(), QStringLiteral("a library is opened on the main thread"));

    observeDocumentNotifications();

    m_sync->triggerSyncImmediate(QStringLiteral("Initial setup"));
    MuraLogger::info(prefix + QStringLiteral(" did read"));
    return {};
}

Result<void, DomainError> QYTabrinoLibrary::holdPerDeviceFolder()
{
    const auto folder = localStorageFolder(m_workspaceId, m_fileURL, m_options.dataFolder);
    if (!folder)
        return Failure{documentReadError(DocumentReadError::invalidFormat)};
    auto lock = std::make_unique<LibraryInUseLock>(*folder);
    if (auto acquired = lock->acquire(); !acquired)
        return Failure{acquired.error()};
    m_inUse = std::move(lock);
    m_parts.add(QStringLiteral("in-use lock"), [this] { m_inUse.reset(); });
    return {};
}

// The sync engine, the per-device store and the engine's recording of the store, in that order.
// A store file that cannot be opened is rebuilt from the package once, by a second engine that
// deletes the per-device folder first.
Result<void, DomainError> QYTabrinoLibrary::openStore(bool forceRebuild)
{
    const auto addEngine = [this](bool rebuild) {
        setSyncEngine(SyncDataObserverCRDT::create(*this, rebuild, m_options.dataFolder));
        m_parts.add(QStringLiteral("sync engine"), [this] {
            if (!m_sync)
                return;
            m_sync->stop();
            setSyncEngine(nullptr);
            m_duplicatesCache.removeAll();
        });
    };
    const auto addStore = [this] {
        const QString databasePath = m_sync->localDatabaseUrl();
        if (!QDir().mkpath(QFileInfo(databasePath).absolutePath()))
            throw XLogThrowException::error(QStringLiteral("Could not create the folder of ") + databasePath);
        MuraLogger::info(QStringLiteral("databaseURL=") + databasePath);
        m_moc = setupStore(databasePath, m_workspace);
        m_parts.add(QStringLiteral("store"), [this] {
            m_shared = nullptr;
            m_local = nullptr;
            m_moc.reset();
        });
    };

    try {
        addEngine(forceRebuild);
    } catch (const XLogThrowException& e) {
        return Failure{engineError(e.message())};
    }
    try {
        addStore();
    } catch (const CoreDataError& error) {
        if (error != CoreDataError::problemsWithStore)
            return Failure{documentReadError(DocumentReadError::internalDatabase)};
        m_parts.tearDownLast(QStringLiteral("store"));
        m_parts.tearDownLast(QStringLiteral("sync engine"));
        try {
            addEngine(true);
            addStore();
        } catch (...) {
            return Failure{documentReadError(DocumentReadError::internalDatabaseNoRepair)};
        }
    } catch (const XLogThrowException& e) {
        return Failure{engineError(e.message())};
    }
    if (!m_moc)
        return Failure{documentReadError(DocumentReadError::internalDatabase)};

    m_sync->addObservers();
    m_parts.add(QStringLiteral("change recording"), [this] {
        if (!m_sync)
            return;
        // What reached the main context since the final save (an import that ended while closing)
        // is saved while the engine still records it, so that no change enters the per-device
        // store without its transaction file.
        if (m_moc)
            m_moc->performAndWait([this] {
                m_moc->processPendingChanges();
                m_moc->zqSaveAndHandleError();
            });
        m_sync->stop();
        // A read already running ends first: it reports back to this library.
        letQueueFinish(m_sync->syncQueue(), QStringLiteral("sync reads"));
    });
    return {};
}

void QYTabrinoLibrary::observeDocumentNotifications()
{
    std::weak_ptr<QYTabrinoLibrary> weak = weak_from_this();
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    m_centreTokens << centre.addObserver(NOTIFICATION_shouldSaveDocument, nullptr, [weak](const Notification&) {
        zqRunOnMainSync([weak] {
            if (auto strong = weak.lock())
                strong->saveDocument();
        });
    });
    m_parts.add(QStringLiteral("document notifications"), [this] {
        for (int token : std::as_const(m_centreTokens))
            NotificationCenter::defaultCenter().removeObserver(token);
        m_centreTokens.clear();
    });
}

void QYTabrinoLibrary::close()
{
    if (m_parts.isEmpty())
        return;
    save();
    m_parts.tearDown();
    MuraLogger::info(logPrefix() + QStringLiteral(" did close"));
}

// After a full resync: opens the package again 0.2 s from now, with a rebuilt per-device store.
void scheduleLibraryReopen(const QString& packagePath)
{
    zqRunOnMainAsync([packagePath] {
        QTimer::singleShot(200, [packagePath] {
            QYLibraryController* controller = QYLibraryController::sharedController();
            if (!controller) {
                MuraLogger::warning(QStringLiteral("#open No library controller to reopen ") + packagePath);
                return;
            }
            controller->openDocument(packagePath, true, {}, true);
        });
    });
}
