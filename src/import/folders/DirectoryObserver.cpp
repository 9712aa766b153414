#include "import/folders/DirectoryObserver.h"

#include "foundation/Clock.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace {

constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY;

} // namespace

DirectoryObserver::DirectoryObserver(std::shared_ptr<Clock> clock, Callback callback)
    : m_clock(std::move(clock)), m_callback(std::move(callback)), m_alive(std::make_shared<bool>(true))
{
}

DirectoryObserver::~DirectoryObserver()
{
    stopObservingDirectories();
    *m_alive = false;
}

bool DirectoryObserver::observeDirectories(const QStringList& folders)
{
    if (m_fd >= 0) {
        delete m_notifier;
        m_notifier = nullptr;
        ::close(m_fd);
        m_watches.clear();
    }
    m_stopped = false;
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        MuraLogger::warning(QStringLiteral("#source folder observation could not start"));
        return false;
    }
    for (const QString& folder : folders)
        watchTree(folder);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return !m_watches.isEmpty();
}

void DirectoryObserver::stopObservingDirectories()
{
    m_stopped = true;
    m_pending.clear();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_watches.clear();
}

void DirectoryObserver::watchTree(const QString& folder)
{
    if (m_fd < 0 || !QFileInfo(folder).isDir())
        return;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kFolderMask | IN_ONLYDIR);
    if (wd >= 0)
        m_watches.insert(wd, QDir::cleanPath(folder));
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString sub = it.next();
        if (!it.fileInfo().isSymLink())
            watchTree(sub);
    }
}

void DirectoryObserver::readEvents()
{
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto folder = m_watches.constFind(event->wd);
            if (folder == m_watches.constEnd() || event->len == 0)
                continue;
            const QString path = *folder + QLatin1Char('/') + QFile::decodeName(event->name);
            if (event->mask & IN_ISDIR) {
                // A new sub-folder is watched too, and what it already holds is looked at.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    watchTree(path);
                    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                    while (files.hasNext())
                        noteWritten(files.next());
                }
                continue;
            }
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                noteWritten(path);
            else
                noteTouched(path);
        }
    }
    scheduleCheck();
}

void DirectoryObserver::noteWritten(const QString& path)
{
    m_pending.insert(path, Pending{QFileInfo(path).size(), m_clock->now() + settleTime});
}

void DirectoryObserver::noteTouched(const QString& path)
{
    // Written again after a close: the wait starts over.
    const auto it = m_pending.find(path);
    if (it != m_pending.end())
        it->due = m_clock->now() + settleTime;
}

void DirectoryObserver::scheduleCheck()
{
    if (m_checkScheduled || m_pending.isEmpty() || m_stopped)
        return;
    m_checkScheduled = true;
    std::weak_ptr<bool> alive = m_alive;
    m_clock->runAfter(settleTime, [this, alive] {
        if (const auto lock = alive.lock(); !lock || !*lock)
            return;
        m_checkScheduled = false;
        checkPending();
    });
}

void DirectoryObserver::checkPending()
{
    if (m_stopped)
        return;
    // Events that arrived meanwhile count before the files are judged.
    if (m_fd >= 0)
        readEvents();
    const auto now = m_clock->now();
    QStringList ready;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const QFileInfo info(it.key());
        if (!info.isFile()) {
            it = m_pending.erase(it);
            continue;
        }
        if (info.size() != it->size) {
            it->size = info.size();
            it->due = now + settleTime;
        }
        if (it->due <= now) {
            ready.append(it.key());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    m_checkScheduled = false;
    scheduleCheck();
    if (!ready.isEmpty() && m_callback) {
        ready.sort();
        m_callback(ready);
    }
}
