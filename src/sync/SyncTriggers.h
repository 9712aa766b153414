#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Clock;
class OperationQueue;
class ZQDebouncer;
struct SyncOperationParts;

// When reads run: at most one read operation is queued or running; requests that arrive meanwhile
// fold into one follow-up read 0.5 s after it ends; without them the next read follows 8 s after
// the end of the last one. File changes in other computers' transaction folders start a read
// 0.5 s after the last change, and so do those in this computer's own folder that show another
// computer writing as its client.
class SyncTriggers
{
public:
    // What the triggers ask of the engine that owns them.
    class Reads
    {
    public:
        virtual ~Reads() = default;
        // The parts of a new read operation; they hold the engine, and with it the triggers,
        // until the operation ends.
        virtual SyncOperationParts readOperationParts() = 0;
        // Lasts as long as the engine: a delayed read starts only while it can be locked.
        virtual std::weak_ptr<const void> lifetime() const = 0;
    };

    // Reads are queued on `readQueue`; changes below `transactionsFolder` count unless they are in
    // `ownFolder`, this computer's. The debouncers wait on `clock` (null: the system clock).
    SyncTriggers(Reads& engine, OperationQueue& readQueue, QString transactionsFolder, QString ownFolder,
                 std::shared_ptr<Clock> clock, double lazyInterval = 0.5, double interval = 8.0);
    ~SyncTriggers();

    // The one place where reads are queued.
    void triggerSyncExecute(const QString& reason);
    // A changed item of the package (main thread); `path` empty: none given.
    void internalTriggerSyncDebounced(const QString& reason, const QString& path);
    // Disposes both debouncers: no read is queued from now on.
    void stop();
    // This computer writes as another client from now on (any thread).
    void setOwnFolder(const QString& ownFolder);
    // A change in the own folder (or a folder below it) counts when `check` says that folder shows
    // another computer writing as this one's client (main thread).
    void setOwnFolderCheck(std::function<bool(const QString& folder)> check) { m_ownFolderCheck = std::move(check); }

    bool isTriggerRequested() const;

private:
    void readEnded(const QString& reason, bool started, qint64 elapsedMs);
    bool stopped() const;

    Reads& m_engine;
    OperationQueue& m_readQueue;
    const QString m_transactionsFolder;
    QString m_ownFolder; // under m_lock
    std::function<bool(const QString&)> m_ownFolderCheck;
    std::unique_ptr<ZQDebouncer> m_lazySyncDebouncer;
    std::unique_ptr<ZQDebouncer> m_intervalSyncDebouncer;
    mutable std::mutex m_lock;
    bool m_triggerRequested = false;
    std::optional<QString> m_triggerRequestedMsg;
    bool m_stopped = false;
};
