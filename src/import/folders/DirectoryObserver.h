#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class QSocketNotifier;

// Watches folders and their sub-folders (inotify) and reports files that were written into them
// or moved there. A file is reported only once it has been closed after writing (or moved in) and
// then stayed unchanged for `settleTime`: a file that is still being written, even in several
// rounds of open, write, close, is never reported half-made, and is reported once after its last
// write. Main thread; the callback runs there and never after stopObservingDirectories().
class DirectoryObserver : public QObject
{
public:
    using Callback = std::function<void(const QStringList& paths)>;

    DirectoryObserver(std::shared_ptr<Clock> clock, Callback callback);
    ~DirectoryObserver() override;

    static constexpr std::chrono::milliseconds kSettleTime{1000};
    std::chrono::milliseconds settleTime = kSettleTime;

    // Starts watching these folders (replacing what was watched); false when none could be watched.
    bool observeDirectories(const QStringList& folders);
    void stopObservingDirectories();
    // Files seen written and waiting to settle.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending
    {
        qint64 size = -1;
        std::chrono::milliseconds due{0};
    };

    void watchTree(const QString& folder);
    void readEvents();
    void noteWritten(const QString& path);
    void noteTouched(const QString& path);
    void scheduleCheck();
    void checkPending();

    std::shared_ptr<Clock> m_clock;
    Callback m_callback;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_watches;
    QHash<QString, Pending> m_pending;
    bool m_checkScheduled = false;
    bool m_stopped = false;
    std::shared_ptr<bool> m_alive;
};
