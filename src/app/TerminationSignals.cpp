#include "app/TerminationSignals.h"

#include "foundation/EngineThread.h"
#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

// Waits for a byte at most `timeoutMs` (-1: for good): 1 for a signal, 0 for the end of the
// program's own ending, -1 when the time ran out or the pipe broke.
int nextByte(int fd, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0)
            wait = int(std::max<qint64>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                       .count()));
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        return got == 1 ? (byte != 0 ? 1 : 0) : -1;
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent, int graceMs) : QObject(parent), m_graceMs(graceMs)
{
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    m_watcher = std::make_unique<EngineThread>("signal watcher");
    m_watcher->post([this] { watch(); });
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    if (m_watcher) {
        // A zero byte wakes a watcher still waiting for a signal; the thread is joined as it goes.
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &stop, 1);
        m_watcher.reset();
    }
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::watch()
{
    if (nextByte(pipeFds[0], -1) != 1)
        return;
    MuraLogger::info(QStringLiteral("#app Termination signal: the program ends"));
    // exit, not quit: quit first asks the windows to close, and one busy with an import may refuse.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    // The main thread may be busy for long (it answers the quit when it comes back to its loop), and
    // closing waits for running work: neither may keep the program from ending.
    const int next = nextByte(pipeFds[0], m_graceMs);
    if (next == 0)
        return;
    MuraLogger::warning(next == 1 ? QStringLiteral("#app A second termination signal: the program is ended now")
                                  : QStringLiteral("#app The program did not end within %1 ms of the termination "
                                                   "signal: it is ended now; what was saved stays, what waited is "
                                                   "dropped")
                                        .arg(m_graceMs));
    std::_Exit(kForcedExitStatus);
}
