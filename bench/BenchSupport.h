#pragma once

// What the benchmarks share: inputs made by a separate run of the benchmark program itself (so a
// baseline's memory and process time hold only its own work), and the peak memory of a benchmark.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <malloc.h>
#include <sys/resource.h>

#ifdef PAPYRANT_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

namespace bench {

// Runs this program as `program --prepare <what> <folder>` and gives the folder, a temporary one
// that lives until the program ends; the same input is made once. `prepare` of main() makes it.
inline QString preparedInput(const QString& what)
{
    static std::map<QString, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[what];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--prepare"), what, dir->path()});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            std::fprintf(stderr, "making the input %s failed\n", qPrintable(what));
    }
    return dir->path();
}

// The `--prepare <what> <folder>` run of main(): true when argv asks for it (the input is then
// made by `make` and the program ends with its result).
template <typename Make>
bool isPrepareRun(int argc, char** argv, Make make, int* exitCode)
{
    if (argc != 4 || std::string(argv[1]) != "--prepare")
        return false;
    *exitCode = make(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    return true;
}

// The processor time of all the threads of this process (or of its children that ended), in seconds.
inline double processorSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Resident memory of this process in bytes: now, and at its peak since the last resetPeakMemory().
inline double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) * 1024.0;
    return 0;
}
inline double residentBytes()
{
    return statusBytes("VmRSS:");
}
// Bytes the heap has handed out and not taken back (all arenas, large blocks included).
inline double heapBytes()
{
#ifdef PAPYRANT_JEMALLOC
    // The allocator's own count of the bytes handed out, brought up to date first.
    uint64_t epoch = 1;
    size_t size = sizeof(epoch);
    mallctl("epoch", &epoch, &size, &epoch, size);
    size_t allocated = 0;
    size = sizeof(allocated);
    if (mallctl("stats.allocated", &allocated, &size, nullptr, 0) != 0)
        return 0;
    return static_cast<double>(allocated);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}
// Makes the allocator give the system back the pages it keeps free for reuse (it does so by itself
// within seconds), so that what the resident size holds after it is what is in use.
inline void returnFreePages()
{
#ifdef PAPYRANT_JEMALLOC
    const std::string purge = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    mallctl(purge.c_str(), nullptr, nullptr, nullptr, 0);
#else
    malloc_trim(0);
#endif
}
inline double peakResidentBytes()
{
    return statusBytes("VmHWM:");
}
// Starts a new peak at the present resident size (Linux: "5" to clear_refs).
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the main loop until the condition holds; false when it did not within the time. The loop
// sleeps until an event comes (a time given to processEvents() would make it spin instead, taking
// processor time from the work measured); a timer wakes it now and then for a condition that
// changes on another thread without an event.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 120000)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The peak resident memory since the benchmark began, and what it added to the memory the process
// held then.
inline void reportPeakMemory(benchmark::State& state, double residentAtStart)
{
    state.counters["peak_MB"] = peakResidentBytes() / 1e6;
    state.counters["added_MB"] = (peakResidentBytes() - residentAtStart) / 1e6;
}

} // namespace bench
