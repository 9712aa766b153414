#pragma once

#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

class ProgressWait;

// Work that many waits watch, such as a queue they all stand in: each step it takes counts as
// progress of every wait that watches it. Holds the waits weakly: a wait that ended goes by itself.
class ProgressSource
{
public:
    void watch(const std::shared_ptr<ProgressWait>& wait);
    // One step was taken (any thread).
    void moved();
    // How many steps were taken so far (each counted after its waits were told).
    quint64 moves() const { return m_moves.load(); }

private:
    std::mutex m_mutex;
    QList<std::weak_ptr<ProgressWait>> m_waits;
    std::atomic<quint64> m_moves{0};
};
