#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

class FileSystem;
class ManagedObjectContext;
class OperationQueue;
class SyncFileCoordinator;
class SyncStatusHolder;
class SyncTransactionStore;

// The own transactions on their way into the package. A save's transaction is kept in the
// per-device folder before the store saves ("staged"), marked "ready" once the save succeeded, and
// then written into the package under the next free number of this computer. Only after the file
// is complete does the status count it; a failed write keeps the transaction for the next try, so
// the own log never has a gap and never holds a change the store did not save. After a crash, a
// staged transaction is published when the store holds its changes and dropped otherwise.
class SyncOutbox
{
public:
    // Keeps its files in `folder` through `files`; publishes on `writeQueue` into `store` (whose
    // files `coordinator` reads) and counts what it published in `status`.
    SyncOutbox(QString folder, FileSystem& files, OperationQueue& writeQueue, SyncTransactionStore& store,
               SyncFileCoordinator& coordinator, SyncStatusHolder& status);

    // Keeps the bytes of the transaction of the save that is about to happen (main thread).
    void stage(const QByteArray& data);
    // The save succeeded: the staged transaction may go out.
    void confirm();
    // A staged transaction whose save never reported success is dropped (its changes are still
    // unsaved and come again with the next save).
    void discardUnconfirmed();

    // At start, with the store open: staged transactions whose changes the store holds become ready.
    void recover(ManagedObjectContext& moc);
    // Queues the writing of every ready transaction, in order, on the write queue.
    void publishReady();

    // Transactions not yet in the package.
    int readyCount() const;

    // The engine run that writes this computer's transactions: named in the client folder's writer
    // mark after each publication (none: no mark is written). A mark of any session but this one
    // and `previous` (the run before, whose mark the folder had at the start) is another
    // computer's: the status notes it, and the next start rebuilds under a client of its own.
    void setWriterSession(const QString& session, const QString& previous = {})
    {
        m_writerSession = session;
        m_previousWriterSession = previous;
    }

private:
    struct Entry
    {
        qint64 sequence = 0;
        QString path; // empty when it could not be kept on disk
        QByteArray data;
    };

    void publishNow();
    // Notes in the status a writer's mark of another computer's engine run in the own client folder.
    void noteOtherWriter();
    [[nodiscard]] bool publishOne(const Entry& entry);
    QString pathFor(qint64 sequence, bool ready) const;
    // Writes the entry's bytes as its staged or ready file (the outbox lock held); false (logged,
    // the entry's path cleared) when that failed.
    bool keepOnDisk(Entry& entry, bool ready);
    static bool storeHoldsTransaction(ManagedObjectContext& moc, const QByteArray& data);

    QString m_folder;
    FileSystem& m_files;
    OperationQueue& m_writeQueue;
    SyncTransactionStore& m_store;
    SyncFileCoordinator& m_coordinator;
    SyncStatusHolder& m_status;
    QString m_writerSession;
    QString m_previousWriterSession;
    mutable std::mutex m_lock;
    qint64 m_nextSequence = 0;
    std::optional<Entry> m_unconfirmed;
    QList<Entry> m_ready;
};
