#pragma once

#include "sync/SyncReadPass.h"
#include "sync/SyncRemoteReader.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

class SyncHistoryCache;
class SyncLibraryHost;
class SyncOutbox;
class SyncStatusHolder;

// What one read operation works with; the engine builds it for each read.
struct SyncOperationParts
{
    std::shared_ptr<SyncReadPass> readPass; // the engine: held until the operation ends
    SyncLibraryHost& host;
    SyncStatusHolder& status;
    SyncHistoryCache& history;
    SyncOutbox& outbox;
    std::atomic<int>& remoteChangesMode; // the engine's count of merges handed to the main context
    int number = 0;                      // the engine's count of read operations before this one
};

// One read of the other computers' changes, run on the engine's serial read queue: the read pass
// merges into a private child of the library's main context; the child is saved into the main
// context as a merge (so nothing of it is written again as a change of this computer) and the main
// context into the store. Only then do the read positions and pending changes reach the status. The
// library's first read, and a read that rebuilt the store, end on the main thread with the
// settings migration, the default currency and the window's finishLoading; any other read that
// changed the shared settings sets the default currency again.
class SyncOperation
{
public:
    explicit SyncOperation(SyncOperationParts parts);

    // The work; blocks the calling thread (a thread of the read queue) until it is done.
    void main();

    const QString& uid() const { return m_uid; }
    int syncReadOperationCount() const { return m_syncReadOperationCount; }
    const QDateTime& startedAt() const { return m_startedAt; }
    // Whether the merged records reached the store.
    bool saved() const { return m_saved; }
    // The damaged transaction files its read pass found.
    const QList<SyncDamagedFile>& damagedFiles() const { return m_damagedFiles; }

private:
    void finishLoading();
    // Sets the workspace's default currency from the shared settings; false without a main context.
    bool applyDefaultCurrency();

    SyncOperationParts m_parts;
    QString m_uid;
    int m_syncReadOperationCount = 0;
    QDateTime m_startedAt;
    bool m_saved = false;
    QList<SyncDamagedFile> m_damagedFiles;
};
