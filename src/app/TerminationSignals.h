#pragma once

#include <QObject>

#include <memory>

class EngineThread;

// SIGTERM, SIGINT and SIGHUP end the program the normal way (libraries saved and closed): the
// signal handler only writes to a pipe, which a thread of its own reads; it asks the main loop to
// quit. Whatever runs then (a long import on the main thread, imports that do not stop), the
// program ends `graceMs` after the signal at the latest: what is saved stays saved, what waits in
// the queues is dropped. A second signal ends it at once.
class TerminationSignals : public QObject
{
public:
    static constexpr int kGraceMs = 5'000;
    // Exit status of a program that had to be ended after the signal (128 + SIGTERM).
    static constexpr int kForcedExitStatus = 143;

    explicit TerminationSignals(QObject* parent = nullptr, int graceMs = kGraceMs);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void watch();

    const int m_graceMs;
    std::unique_ptr<EngineThread> m_watcher;
};
