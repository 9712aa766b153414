#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class ImportBatchEnd;

// One batch of imports: what one user action, one command, one pasted pasteboard or one pass over
// an observed folder hands to the import module. The entry that starts the batch sets what applies
// to all of it before it queues any job; the jobs then read those settings and report into the
// session (a count of imported documents, error messages). Shared by the jobs of its batch.
class QYImportSession
{
public:
    // Made on the main thread: the alternative mode reads the modifier keys of the current event.
    QYImportSession();

    const QString& id() const { return m_id; }
    // The batch's import group date, given to every document it creates.
    const QDateTime& date() const { return m_date; }

    // Settings of the batch, written before its jobs are queued.
    bool userNotify = false;
    // The uid of the observed-folder source the batch comes from; empty otherwise.
    QString sourceID;
    QString notes;
    QVariantMap additionalInfo;
    bool deleteAfterImport = false;
    bool selectAfterImport = true;
    bool isAltMode = false;
    bool isManualMode = false;
    bool isSidecarMode = false;
    // Where records from outside the program (JSON files, pasted records, command payloads) may
    // update existing documents. Off unless the entry that made the batch trusts its records.
    bool allowRecordUpdates = false;
    // Where such a record may name its PDF by the address of a local file, which is then read when
    // it is a PDF (never another kind of file, nothing from the network).
    bool localPdfFiles = false;

    // The end of the batch while the batch is being queued: every job queued meanwhile holds it,
    // and it runs once the last of them has finished or was dropped.
    std::shared_ptr<ImportBatchEnd> completionOperation;

    // --- Reports of the jobs (any thread) ---
    qint64 importCount() const { return m_importCount.load(); }
    qint64 duplicateCount() const { return m_duplicateCount.load(); }
    void addImported(const QString& uid);
    void addDuplicate() { ++m_duplicateCount; }
    void addErrorMessage(const QString& message);
    QStringList errorMessages() const;
    // What happened to documents the batch's records were for (updated, marked as a duplicate,
    // left in the bin): told to the user at the end of the batch.
    void addNotice(const QString& message);
    QStringList notices() const;
    // The uids of the documents the batch imported, in the order they were counted.
    QStringList importedUIDs() const;

private:
    QString m_id;
    QDateTime m_date;
    std::atomic<qint64> m_importCount{0};
    std::atomic<qint64> m_duplicateCount{0};
    mutable std::mutex m_lock;
    QStringList m_errorMessages;
    QStringList m_notices;
    QStringList m_importedUIDs;
};

using QYImportSessionPtr = std::shared_ptr<QYImportSession>;
