#pragma once

#include "import/ImportSteps.h"
#include "import/QYImportSession.h"

#include "library/QYTabrinoUtil.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ImportBatchEnd;
class Operation;
class OperationQueue;
class QYImportOperation;
class QYSources;
class QYTabrinoLibrary;

// The import module of one open library. It owns the library's import queue, on which every import
// job of the library runs: held back until the window is ready, then widened; it keeps a running
// batch in one long undo group, reports the queue's progress, stops imports on request and turns
// files, folders, web addresses, bytes and JSON records into jobs.
class QYImport : public std::enable_shared_from_this<QYImport>, public QYTabrinoUtil
{
public:
    static std::shared_ptr<QYImport> create(ImportSteps steps = ImportSteps::standard());
    ~QYImport() override;

    // The library the module works on (setLibrary); detaching it cancels the queued imports.
    // The observed folders of the same library, started once the window is configured and offered
    // the folders the user imports.
    void setSources(std::weak_ptr<QYSources> sources) { m_sources = std::move(sources); }
    // The import operation queue.
    OperationQueue* importQueue();
    // The window exists: widen the queue and start the observed folders.
    void configure();
    // Scanned image data to import.
    void addImportWithData(const QByteArray& data, const QString& uti);

    const ImportSteps& steps() const { return m_steps; }

    // Releases the queue (once); later calls do nothing.
    void kickOffImports();
    // The width of the released queue: max(8, processors).
    static int widenedWidth(int processors);
    // How many processors the widening counts (the machine's, unless a test says otherwise).
    int processorCount = 0;
    // How long after a successful import an original goes to the trash.
    int trashDelayMs = 2000;

    qint64 progressMax() const { return m_progressMax; }
    qint64 progressValue() const { return m_progressValue; }
    // Progress and the long undo group for a new number of queued jobs. Main thread.
    void updateOperationCount(qint64 count);

    // Cancels the first queued operation that updates this document; false when there is none.
    bool stopAnalyzeOperationForPosition(const QString& documentUID);
    // Cancels every job; `done` (optional) runs on a background thread once all have finished.
    bool stopAllWithCompletionBlock(std::function<void()> done);

    // The end of a batch started by a command: a notification once all its jobs are done.
    std::shared_ptr<ImportBatchEnd> defaultCompletionOperation(const QYImportSessionPtr& session);

    // --- Entries ---
    void addImport(const QByteArray& data, const QString& uti, const QYImportSessionPtr& session);
    void addImportWithUrls(const QList<QUrl>& urls, QYImportSessionPtr session);
    void addImportWithUrl(const QUrl& url, const QYImportSessionPtr& session, const QString& existingObjectUID = {});
    // A file dropped on a shown document becomes its file, in a batch of its own that selects
    // nothing; a file that is already another document's is asked about first.
    QYImportSessionPtr addFileToDocument(const QUrl& file, const QString& documentUid);
    void addImportWithJson(const QVariant& value, const QYImportSessionPtr& session);
    // The invoices of the invoicing program GrandTotal (a list of its records), each created as a
    // document or, when its document exists, refreshed there; with `showAllDuplicates` (pasted
    // invoices) existing documents are also marked as duplicates. A batch of its own; the source
    // list is asked to show the recent imports.
    void importFromGrandTotal(const QVariant& records, bool showAllDuplicates = false);

    // Folder expansion and ordering of a batch.
    QList<QUrl> expandImportCandidates(const QList<QUrl>& urls, const QYImportSessionPtr& session);
    static QList<QUrl> sortImportCandidates(const QList<QUrl>& urls);

    // The end of a batch of files: notification, error alert, save. Main thread.
    // Tells the user what happened to the documents a batch's records were for.
    static void showNotices(const QYImportSessionPtr& session);
    void finishImportSession(const QYImportSessionPtr& session);

private:
    explicit QYImport(ImportSteps steps);

    void removeObservers() override;

    std::shared_ptr<QYImportOperation> makeOperation(const QYImportSessionPtr& session);
    // Queues a job, counted for the progress and holding the session's batch end.
    void enqueue(const std::shared_ptr<Operation>& job, const QYImportSessionPtr& session);
    std::shared_ptr<void> countJob();
    void importJSONRecord(const QVariantMap& object, const QString& uid, const QYImportSessionPtr& session);
    void offerTracking(const QString& folder);
    void sendImportNotification(const QYImportSessionPtr& session);
    void importJSONFile(const QString& path, const QYImportSessionPtr& session);

    ImportSteps m_steps;
    std::weak_ptr<QYSources> m_sources;
    std::unique_ptr<OperationQueue> m_queue;
    std::unique_ptr<OperationQueue> m_notifications; // the notifications' thumbnails are drawn here
    std::atomic<qint64> m_jobCount{0};
    qint64 m_progressMax = 0;
    qint64 m_progressValue = 0;
    bool m_released = false;
    std::mutex m_operationsLock;
    QList<std::weak_ptr<QYImportOperation>> m_operations;
};

using QYImportPtr = std::shared_ptr<QYImport>;
