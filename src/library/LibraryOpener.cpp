/*
 * Opens a library in one pass on the main thread, each stage relying on the one before: the
 * package's info file yields the workspace id, the sync engine yields the database path, and the
 * store set up there yields the context. Engine and context are attached to the library only once
 * both exist; the modules and the first sync come last. An error returned by read has gone through
 * abandon, which clears what the library holds. After a full resync, scheduleReopen sends the
 * package back through the library controller.
 */
#include "library/LibraryOpener.h"

#include "library/LibraryModules.h"
#include "library/QYLibraryController.h"
#include "library/zqWebServer.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncInfoFile.h"

#include "model/ModelStore.h"

#include "store/StoreSetup.h"

#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/XLogThrowException.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

void setCurrentLibraryReference(const std::shared_ptr<QYTabrinoLibrary>& library);

namespace {

ZqError engineError(const QString& message)
{
    return ZqError{QStringLiteral("SyncDataObserverCRDT"), 0, {{ZqError::kLocalizedDescriptionKey, message}}};
}

} // namespace

// Works at whichever stage the opening stopped, as an engine or web server not yet set is skipped.
// An engine still held in a local variable of read is unknown here, so read stops that one itself
// before it fails.
void LibraryOpener::abandon(QYTabrinoLibrary& library)
{
    library.m_n.remove();
    for (int token : std::as_const(library.m_centreTokens))
        NotificationCenter::defaultCenter().removeObserver(token);
    library.m_centreTokens.clear();
    // The engine is stopped and detached before the context goes, so that it does not work on a
    // library without its store.
    if (library.m_sync) {
        library.m_sync->stop();
        library.setSyncEngine(nullptr);
    }
    library.m_moc.reset();
    library.m_mainReads.cancelAll();
    if (library.m_webserver) {
        library.m_webserver->stop();
        library.m_webserver.reset();
    }
    // If another library has become the current one, its reference stays.
    if (QYTabrinoLibrary::currentLibraryQuietly().get() == &library)
        setCurrentLibraryReference(nullptr);
}

std::optional<ZqError> LibraryOpener::read(QYTabrinoLibrary& library, const QString& packagePath,
                                           const QString& typeName, bool forceRebuild)
{
    const QString prefix = library.logPrefix();
    // Set before the checks, so code called during the opening already finds this library; abandon
    // takes it back. shared_from_this needs the library to be owned by a shared_ptr.
    setCurrentLibraryReference(library.shared_from_this());
    MuraLogger::info(prefix + QStringLiteral(" read ") + packagePath + QLatin1Char(' ') + typeName);
    library.m_fileURL = packagePath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());

    const auto fail = [&](const ZqError& error) {
        MuraLogger::warning(prefix + QStringLiteral(" read failed: ") + error.localizedDescription());
        abandon(library);
        return std::optional<ZqError>(error);
    };

    if (library.m_fileURL.isEmpty())
        return fail(documentReadError(DocumentReadError::invalidFormat));

    // A package of the previous generation is never opened as it is; the migration makes a new one.
    if (zqIsReadableFile(library.m_fileURL + QStringLiteral("/Database.sqlite"))) {
        // The answer does not change the outcome here: this opening fails with shouldNotOpen
        // either way.
        zqLibraryShell()->askToMigrateOldLibrary(library.m_fileURL);
        return fail(documentReadError(DocumentReadError::shouldNotOpen));
    }

    QString infoError;
    const std::optional<SyncInfoFile> info = readInfoFile(library.m_fileURL, &infoError);
    if (!info || info->workspaceId.isEmpty() || info->workspaceType != kSyncWorkspaceType)
        return fail(documentReadError(DocumentReadError::invalidFormat, infoError));
    // Tested before the full check, so a package of a newer format is reported as such and not as
    // invalid.
    if (info->apiVersion >= kSyncInfoNewerApiVersion)
        return fail(documentReadError(DocumentReadError::newerVersionRequired));
    // The workspace id becomes a folder name: only an identifier is accepted.
    if (checkInfoFile(info) != SyncInfoCheck::valid)
        return fail(documentReadError(DocumentReadError::invalidFormat));

    library.m_workspaceId = info->workspaceId;
    MuraLogger::info(prefix + QStringLiteral(" read doc will load"));

    auto firstSyncDone = std::make_shared<bool>(false);
    std::weak_ptr<QYTabrinoLibrary> weak = library.weak_from_this();
    // Registered before the engine exists, so that a first sync completing early is not missed.
    // The shared flag is set before the handler runs, so a repeated notification returns at once,
    // even during the handler. The weak pointer keeps the observer from extending the library's
    // life.
    library.m_n.add(zqInstanceUID(), OperationQueue::mainQueue(), [weak, firstSyncDone](const Notification&) {
        if (*firstSyncDone)
            return;
        if (auto strong = weak.lock()) {
            *firstSyncDone = true;
            strong->handleFirstSyncCompleted();
        }
    });

    std::shared_ptr<SyncDataObserverCRDT> engine;
    try {
        engine = SyncDataObserverCRDT::create(library, forceRebuild, library.m_options.dataFolder);
    } catch (const XLogThrowException& e) {
        return fail(engineError(e.message()));
    }

    const QString databasePath = engine->localDatabaseUrl();
    if (!QDir().mkpath(QFileInfo(databasePath).absolutePath())) {
        engine->stop();
        return fail(engineError(QStringLiteral("Could not create the folder of ") + databasePath));
    }
    MuraLogger::info(QStringLiteral("databaseURL=") + databasePath);

    ManagedObjectContextPtr moc;
    try {
        moc = zqSetupStore(databasePath, library.m_workspace);
    } catch (const CoreDataError& error) {
        // Only problemsWithStore leads to a rebuild; other store errors end the opening without a
        // second attempt.
        if (error != CoreDataError::problemsWithStore) {
            engine->stop();
            return fail(documentReadError(DocumentReadError::internalDatabase));
        }
        // The store file cannot be opened: rebuild the per-device store from the package, once.
        engine->stop();
        // Let go before the replacement is made. This also leaves engine null if create throws, so
        // the catch below stops only an engine made by the second attempt.
        engine.reset();
        try {
            engine = SyncDataObserverCRDT::create(library, true, library.m_options.dataFolder);
            QDir().mkpath(QFileInfo(engine->localDatabaseUrl()).absolutePath());
            moc = zqSetupStore(engine->localDatabaseUrl(), library.m_workspace);
        } catch (...) {
            if (engine)
                engine->stop();
            return fail(documentReadError(DocumentReadError::internalDatabaseNoRepair));
        }
    } catch (const XLogThrowException& e) {
        engine->stop();
        return fail(documentReadError(DocumentReadError::internalDatabase, e.message()));
    }

    if (!moc) {
        engine->stop();
        return fail(documentReadError(DocumentReadError::internalDatabase));
    }
    library.m_moc = moc;
    library.setSyncEngine(engine);
    engine->addObservers();

    MuraLogger::info(prefix + QStringLiteral(" read doc load"));
    XLogAssert(zqIsMainThread(), QStringLiteral("a library is opened on the main thread"));

    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // The poster waits until the save is done, whereas the document count below is only queued.
    // Both take a strong reference just for the call, and do nothing once the library is gone.
    library.m_centreTokens << centre.addObserver(NOTIFICATION_shouldSaveDocument, nullptr, [weak](const Notification&) {
        zqRunOnMainSync([weak] {
            if (auto strong = weak.lock())
                strong->saveDocument();
        });
    });
    library.m_centreTokens << centre.addObserver(NOTIFICATION_shouldCheckDocumentCount, nullptr,
                                                 [weak](const Notification&) {
                                                     zqRunOnMainAsync([weak] {
                                                         if (auto strong = weak.lock())
                                                             strong->handleDocumentsCount();
                                                     });
                                                 });

    const std::shared_ptr<LibraryShell> shell = zqLibraryShell();
    library.m_importModule = shell->makeImportModule();
    library.m_report = shell->makeReport();
    library.m_exporter = shell->makeExporter();
    library.m_sources = shell->makeSources();
    const auto self = library.shared_from_this();
    // The shell may return null for a module. All four are stored on the library before the first
    // is attached, so setLibrary already sees the complete set. The casts give the list one
    // element type.
    for (LibraryModule* module : {static_cast<LibraryModule*>(library.m_importModule.get()), library.m_report.get(),
                                  library.m_exporter.get(), static_cast<LibraryModule*>(library.m_sources.get())})
        if (module)
            module->setLibrary(self);

    // Started after the modules are attached, so they are in place for the changes it brings.
    engine->triggerSyncImmediate(QStringLiteral("Initial setup"));
    shell->createFakePDFFiles(library);
    MuraLogger::info(prefix + QStringLiteral(" did read"));
    return std::nullopt;
}

void LibraryOpener::scheduleReopen(const QString& packagePath, const QYTabrinoLibrary::Options& options)
{
    // The timer needs a thread with an event loop, so the request moves to the main thread first.
    zqRunOnMainAsync([packagePath, options] {
        QTimer::singleShot(200, [packagePath, options] {
            // Looked up when the timer fires, since the controller may have gone during the 200
            // ms.
            QYLibraryController* controller = QYLibraryController::sharedController();
            if (!controller) {
                MuraLogger::warning(QStringLiteral("#open No library controller to reopen ") + packagePath);
                return;
            }
            controller->openDocument(packagePath, true, {}, true);
        });
    });
}
