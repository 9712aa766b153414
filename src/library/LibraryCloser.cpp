#include "library/LibraryCloser.h"

#include "library/LibraryModules.h"
#include "library/QYTabrinoLibrary.h"
#include "library/zqWebServer.h"

#include "sync/SyncDataObserverCRDT.h"

#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

void setCurrentLibraryReference(const std::shared_ptr<QYTabrinoLibrary>& library);

namespace {

// Drops the queued operations and lets the running one end. Imports and sync reads hop to the main
// thread, so the main loop keeps turning while closing waits.
void letQueueFinish(OperationQueue& queue, const QString& what)
{
    queue.cancelAllOperations();
    QDeadlineTimer deadline(LibraryCloser::kImportFinishTimeoutMs);
    while (queue.operationCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (queue.operationCount() > 0)
        MuraLogger::error(QStringLiteral("#lib close: ") + what + QStringLiteral(" still running after ") +
                          QString::number(LibraryCloser::kImportFinishTimeoutMs) + QStringLiteral(" ms"));
}

} // namespace

void LibraryCloser::close(QYTabrinoLibrary& library)
{
    // 1. The library's own observers.
    for (int token : std::as_const(library.m_centreTokens))
        NotificationCenter::defaultCenter().removeObserver(token);
    library.m_centreTokens.clear();

    // 2. The window commits the edit in progress, then lets go of the library.
    if (library.m_windowController) {
        if (!library.m_windowController->forceEndEditing())
            MuraLogger::error(QStringLiteral("QYTabrinoLibrary: save(_:) unable to commit editing before saving"));
        library.m_windowController->clearRepresentedObject();
    }

    // 3. The HTTP server; requests waiting for the main thread are released first.
    library.m_mainReads.cancelAll();
    if (library.m_webserver) {
        if (library.m_webserver->port() > 0)
            library.m_webserver->stop();
        library.m_webserver.reset();
    }

    // 4. A drag's wait for promised files.
    if (library.importFolderObserver) {
        library.importFolderObserver->stopObservingDirectories();
        library.importFolderObserver.reset();
    }

    // 5. Imports: stop the queued ones, let the running one end, then detach the module.
    if (library.m_importModule) {
        if (OperationQueue* queue = library.m_importModule->importQueue())
            letQueueFinish(*queue, QStringLiteral("imports"));
        library.m_importModule->setLibrary(nullptr);
    }

    // 6. Sources, report and exporter.
    if (library.m_sources)
        library.m_sources->setLibrary(nullptr);
    library.m_sources.reset();
    if (library.m_report)
        library.m_report->setLibrary(nullptr);
    if (library.m_exporter)
        library.m_exporter->setLibrary(nullptr);
    library.m_importModule.reset();
    library.m_report.reset();
    library.m_exporter.reset();

    // 7. The final save, while the sync engine still records it.
    if (library.m_moc) {
        library.m_moc->performAndWait([&] {
            library.m_moc->processPendingChanges();
            library.m_moc->zqSaveAndHandleError();
        });
    }
    library.m_changeCount = 0;

    // 8. The sync engine: triggers, file watcher and context observers. A read already running
    // ends first: it reports back to this library.
    if (library.m_sync) {
        library.m_sync->stop();
        letQueueFinish(library.m_sync->syncQueue(), QStringLiteral("sync reads"));
        library.setSyncEngine(nullptr);
    }

    // 9. The store, the duplicate cache, the temporary folder, the settings caches.
    library.m_moc.reset();
    library.m_duplicatesCache.removeAll();
    library.removeTmpFolder();
    library.m_shared = nullptr;
    library.m_local = nullptr;

    UserDefaults::standard().synchronize();
    library.m_windowController.reset();
    setCurrentLibraryReference(nullptr);
    UserDefaults::standard().synchronize();
    library.m_n.remove();
    MuraLogger::info(library.logPrefix() + QStringLiteral(" did close"));
}
