/*
 * Decides when read operations are queued and keeps them from piling up. triggerSyncExecute queues
 * a read or, with one in the queue, notes the request. When a read ends, readEnded picks the short
 * or the long delay, whose debouncer calls triggerSyncExecute again and so closes the loop. File
 * changes enter through internalTriggerSyncDebounced and take the short delay. m_lock guards the
 * request, its reason, the stop flag and the own folder, as reads end on the queue's thread.
 */
#include "sync/SyncTriggers.h"

#include "sync/SyncOperation.h"

#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "foundation/ZQDebouncer.h"

#include <QDateTime>
#include <QDir>

namespace {

bool isBelow(const QString& path, const QString& folder)
{
    // With the separator, so that one folder name being the start of another does not count.
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(prefix);
}

} // namespace

SyncTriggers::SyncTriggers(Reads& engine, OperationQueue& readQueue, QString transactionsFolder, QString ownFolder,
                           std::shared_ptr<Clock> clock, double lazyInterval, double interval)
    : m_engine(engine),
      m_readQueue(readQueue),
      m_transactionsFolder(std::move(transactionsFolder)),
      m_ownFolder(std::move(ownFolder)),
      m_lazySyncDebouncer(std::make_unique<ZQDebouncer>(lazyInterval, clock)),
      m_intervalSyncDebouncer(std::make_unique<ZQDebouncer>(interval, clock))
{
}

SyncTriggers::~SyncTriggers()
{
    stop();
}

void SyncTriggers::stop()
{
    {
        // The flag goes up first, so a delayed call that has yet to check it queues nothing. The
        // lock is let go before the dispose calls because such a call needs it in stopped().
        std::lock_guard guard(m_lock);
        m_stopped = true;
        m_triggerRequested = false;
    }
    m_intervalSyncDebouncer->dispose();
    m_lazySyncDebouncer->dispose();
}

bool SyncTriggers::stopped() const
{
    std::lock_guard guard(m_lock);
    return m_stopped;
}

bool SyncTriggers::isTriggerRequested() const
{
    std::lock_guard guard(m_lock);
    return m_triggerRequested;
}

void SyncTriggers::triggerSyncExecute(const QString& reason)
{
    if (stopped())
        return;
    OperationQueue& queue = m_readQueue;
    if (queue.operationCount() > 0) {
        MuraLogger::debug(QStringLiteral("🐞 #sync #op Skip sync, already in progress"));
        std::lock_guard guard(m_lock);
        // The latest reason replaces the earlier one, so three requests during a read lead to one
        // follow-up.
        m_triggerRequestedMsg = reason;
        m_triggerRequested = true;
        return;
    }
    MuraLogger::debug(QStringLiteral("🔫 #sync #op triggerSyncExecute count=") + QString::number(queue.operationCount())
                      + QStringLiteral(". Reason: ") + reason);
    auto operation = std::make_shared<SyncOperation>(m_engine.readOperationParts());
    // The read queued below covers what the pending delays were to start; one left running would
    // ask for a second read.
    m_lazySyncDebouncer->cancel();
    m_intervalSyncDebouncer->cancel();
    {
        // Cleared before the operation is queued: a request made while it runs sets the flag
        // again, and readEnded finds it.
        std::lock_guard guard(m_lock);
        m_triggerRequestedMsg.reset();
        m_triggerRequested = false;
    }
    // The operation holds the engine, and so these triggers, until it is let go below.
    queue.addOperation([this, operation, reason]() mutable {
        operation->main();
        const bool started = operation->startedAt().isValid();
        const qint64 elapsed = started ? operation->startedAt().msecsTo(QDateTime::currentDateTimeUtc()) : 0;
        // Uses this object, so it must come before the operation, which keeps the engine alive, is
        // given away.
        readEnded(reason, started, elapsed);
        // The operation may hold the last reference to the engine, whose queues must not be torn
        // down from one of their own threads.
        zqRunOnMainAsync([done = std::move(operation)] {});
    });
}

void SyncTriggers::readEnded(const QString& reason, bool started, qint64 elapsedMs)
{
    NotificationCenter::defaultCenter().post(zqInstanceUID());
    if (!started)
        MuraLogger::info(QStringLiteral("🍀 #sync #op Sync operation completed ")
                         + QString::number(m_readQueue.operationCount()) + QStringLiteral(". Reason: ") + reason);
    else
        MuraLogger::info(QStringLiteral("🍀 #sync #op Sync operation finished in ") + QString::number(elapsedMs)
                         + QStringLiteral(" ms. Reason: ") + reason);
    std::weak_ptr<const void> lifetime = m_engine.lifetime();
    bool requested = false;
    QString message;
    {
        std::lock_guard guard(m_lock);
        requested = m_triggerRequested;
        // A file change sets the flag without a reason, which is when the fallback text is used.
        message = m_triggerRequestedMsg.value_or(QStringLiteral("Next lazy sync triggered"));
    }
    // The flag stays set through the delay; triggerSyncExecute clears it when it queues the read.
    if (requested) {
        MuraLogger::debug(QStringLiteral("🧨 #sync #op Trigger next lazy sync"));
        m_intervalSyncDebouncer->cancel();
        m_lazySyncDebouncer->debounce([this, lifetime, message] {
            // The lock holds the engine, and so this object, for the length of the call, while the
            // weak pointer lets the engine go during the delay.
            if (const auto alive = lifetime.lock())
                triggerSyncExecute(message);
        });
    } else {
        MuraLogger::debug(QStringLiteral("🐞 #sync #op init interval sync"));
        m_intervalSyncDebouncer->debounce([this, lifetime] {
            if (const auto alive = lifetime.lock())
                triggerSyncExecute(QStringLiteral("Interval sync triggered"));
        });
    }
}

void SyncTriggers::setOwnFolder(const QString& ownFolder)
{
    std::lock_guard guard(m_lock);
    m_ownFolder = ownFolder;
}

void SyncTriggers::internalTriggerSyncDebounced(const QString& reason, const QString& path)
{
    if (UserDefaults::standard().boolForKey(QStringLiteral("SyncIgnoreFileChanges")))
        return;
    if (path.isEmpty()) {
        MuraLogger::error(QStringLiteral("No URL provided"));
        return;
    }
    QString ownFolder;
    {
        // Copied so that the test below runs without the lock: m_ownFolderCheck may then call
        // setOwnFolder, which takes it.
        std::lock_guard guard(m_lock);
        ownFolder = m_ownFolder;
    }
    // isBelow is false for the folder itself, so a change reported on it is compared separately.
    const bool inOwnFolder = isBelow(path, ownFolder) || QDir::cleanPath(path) == QDir::cleanPath(ownFolder);
    // With "/p/transactions" and the own folder "/p/transactions/a", a change in
    // "/p/transactions/b" passes at once, one in "a" needs the check to agree, and without a check
    // it is skipped.
    if (isBelow(path, m_transactionsFolder) && (!inOwnFolder || (m_ownFolderCheck && m_ownFolderCheck(path)))) {
        MuraLogger::debug(QStringLiteral("🔫 #sync #op triggerSyncDebounced"));
        {
            std::lock_guard guard(m_lock);
            // If a read is running now, its end finds the flag and takes the short delay instead
            // of the long one.
            m_triggerRequested = true;
        }
        m_intervalSyncDebouncer->cancel();
        std::weak_ptr<const void> lifetime = m_engine.lifetime();
        const QString message = reason + QStringLiteral(" at ") + path;
        m_lazySyncDebouncer->debounce([this, lifetime, message] {
            if (const auto alive = lifetime.lock()) {
                MuraLogger::debug(QStringLiteral("🧨 #sync #op Performing lazy sync"));
                triggerSyncExecute(message);
            }
        });
        return;
    }
    MuraLogger::debug(QStringLiteral("Skip changed folder: ") + path);
}
