#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class FileSystem;
class ManagedObjectContext;
class OperationQueue;
class PersistentStore;
class SyncFileCoordinator;
class SyncStatusHolder;
class SyncTransactionStore;

// The own transactions on their way into the package. A save's transaction goes into the store in
// the save's own transaction (a side entry), so that the store holds it exactly when it holds the
// save's changes, and the save waits for no disk sync of its own; once the save succeeded it is
// "ready" and then written into the package under the next free number of this computer. Only
// after the file is complete does the status count it; a failed write keeps the transaction for
// the next try, so the own log never has a gap and never holds a change the store did not save.
// A save the store cannot take a side entry with keeps its transaction in the per-device folder
// instead, before the store saves ("staged"), renamed "ready" once the save succeeded; after a
// crash, a staged file is published when the store holds its changes and dropped otherwise.
class SyncOutbox
{
public:
    // Keeps its files in `folder` through `files`; publishes on `writeQueue` into `store` (whose
    // files `coordinator` reads) and counts what it published in `status`.
    SyncOutbox(QString folder, FileSystem& files, OperationQueue& writeQueue, SyncTransactionStore& store,
               SyncFileCoordinator& coordinator, SyncStatusHolder& status);

    // Keeps the bytes of the transaction of the save that is about to happen (main thread, in the
    // will-save event of `moc`, whose save to the store takes them along when it can); its values
    // are recorded as written by client `writer`.
    void stage(const QByteArray& data, const QString& writer, ManagedObjectContext* moc = nullptr);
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
    // mark after each publication (none: no mark is written, and no other writer is looked for).
    // Before each publication the mark and its conflict copies are looked at: a session but this
    // one and `previous` (the run before, whose mark the folder had at the start) is another
    // computer writing as the same client (a cloned disk started at the same time), and so is a
    // number of this client that holds another transaction. This computer then writes as a client
    // of its own at once (see switchClient).
    void setWriterSession(const QString& session, const QString& previous = {});
    // Whether a mark's `session` is another run's than this one's and the one before it (the
    // sessions are set once, before any other thread looks: any thread).
    bool isAnotherRunsSession(const QString& session) const
    {
        return !m_writerSession.isEmpty() && session != m_writerSession && session != m_previousWriterSession;
    }
    // Looks at the client folder's mark now, on the write queue, and waits for it (a read pass, so
    // that it reads as the client this computer writes as: one that stopped writing learns of the
    // other writer too).
    void lookForAnotherWriter();
    // Called on the write queue with the new client id once this computer writes as it.
    void setClientSwitchedHandler(std::function<void(const QString& clientId)> handler)
    {
        m_clientSwitched = std::move(handler);
    }
    // Called (on the write queue, or the main thread when it stages) for a transaction whose values
    // were recorded as written by client `from` but that goes out first as client `to`: this
    // computer records them as written by `to`, as every other computer reads them.
    void
    setWriterRenamedHandler(std::function<void(const QByteArray& data, const QString& from, const QString& to)> handler)
    {
        m_writerRenamed = std::move(handler);
    }

    // A transaction this run sent as a client it has left may lose its number to the other writer's
    // version when the cloud folder meets the two (that one stays in place, this one's goes to a
    // conflict copy); every other computer then reads its values under the other names it went
    // out with, never under the old client. Each such transaction whose number now holds other
    // bytes is recorded as written by the client it went out again as (through the writer renamed
    // handler) and looked at no more. Each is looked at once after the switch, and again whenever
    // a conflict copy was found beside its number (`replaced`: client id and number). Any thread.
    void renameLostWrites(const QList<std::pair<QString, qint64>>& replaced);
    // A read pass found a differing conflict copy beside these transaction files (client id and
    // number): one of the client this computer writes as holds another computer's version, so
    // another one writes as the same client. The pass's publication goes on as a client of its own
    // first, as for a mark of another run. Any thread.
    void noteReplacedTransactions(const QList<std::pair<QString, qint64>>& replaced);

    // The client id that this computer takes when another one writes as `clientId`: the same id
    // with a random tail. It sorts right after `clientId`, so against every other writer its values
    // at one version settle as those written under `clientId` did.
    static QString successorClientId(const QString& clientId);

private:
    struct Entry
    {
        qint64 sequence = 0;
        QString path; // empty when it could not be kept on disk
        QByteArray data;
        QString writer;            // the client its values are recorded as written by
        bool sentAsWriter = false; // went out as that client once
        qint64 index = -1;         // the number it went out under last
        bool inStore = false;      // kept as a side entry of the store (`path` then empty)
    };
    // The states of the side entries in the store.
    enum SideState { sideReady = 0, sideSent = 1 };
    // A transaction sent under `client` (number `index`) as its writer before this computer left
    // that client and sent it again as `sentAgainAs`.
    struct LeftWrite
    {
        QString client;
        qint64 index = 0;
        QByteArray data;
        QString sentAgainAs;
        bool toLookAt = true;
    };
    // The entry goes out as `client`, not yet sent as its writer: it is recorded as written by
    // `client` (the outbox lock held).
    void renameWriter(Entry& entry, const QString& client);

    enum class Published { written, failed, taken };

    void publishNow();
    // Goes on as a client of its own when otherWriter finds one (write queue).
    void leaveTheClientIfAnotherWrites();
    // The session of another engine run that the own client folder's mark (or a conflict copy of
    // it) names, or nothing.
    std::optional<QString> otherWriter();
    // Goes on as a new client (successorClientId): the transactions this run published under the
    // old one go out again first, under the new one, since the other writer may replace any of
    // them in the cloud folder, and the old client's transactions from where this run began are
    // read like any other computer's, the other writer's among them. The caller holds no lock.
    void switchClient(const QString& why);
    // On `written`, the number it went out under is in `index`.
    [[nodiscard]] Published publishOne(const Entry& entry, qint64& index);
    enum class Kind { staged, ready, sent };
    QString pathFor(qint64 sequence, Kind kind) const;
    // Writes the entry's bytes as its staged or ready file (the outbox lock held); false (logged,
    // the entry's path cleared) when that failed.
    bool keepOnDisk(Entry& entry, Kind kind);
    // The entry's bytes from where it is kept; false when they cannot be read.
    bool readBack(const Entry& entry, QByteArray& data);
    // Gives the side entries the states noted for them (write queue); what the store refuses now
    // is tried again at the next call.
    void writeSideStates();
    // The transactions published since the last call, counted by the status now, are kept as
    // sent (the outbox lock held).
    void setAsideSent();
    static bool storeHoldsTransaction(ManagedObjectContext& moc, const QByteArray& data);

    QString m_folder;
    FileSystem& m_files;
    OperationQueue& m_writeQueue;
    SyncTransactionStore& m_store;
    SyncFileCoordinator& m_coordinator;
    SyncStatusHolder& m_status;
    QString m_writerSession;
    QString m_previousWriterSession;
    std::function<void(const QString&)> m_clientSwitched;
    std::function<void(const QByteArray&, const QString&, const QString&)> m_writerRenamed;
    // The number of the client's first transaction this run writes (write queue only).
    qint64 m_runStartIndex = 0;
    mutable std::mutex m_lock;
    qint64 m_nextSequence = 0;
    std::optional<Entry> m_unconfirmed;
    QList<Entry> m_ready;
    // Published by this run under the current client, kept (as "sent" files, their bytes in memory
    // only where no file could be kept) until the next start; the first `m_sentSetAside` are
    // "sent" files already.
    QList<Entry> m_sent;
    qsizetype m_sentSetAside = 0;
    QList<LeftWrite> m_leftWrites;
    // The store holding the side entries, and the states of side entries still to be written
    // (sequence to state), both under the outbox lock.
    std::weak_ptr<PersistentStore> m_database;
    std::map<qint64, int> m_sideStates;
    // The number of a transaction of the client this computer writes as that a differing conflict
    // copy lay beside, until the switch (under m_lock).
    std::optional<std::pair<QString, qint64>> m_replacedOwn;
};
