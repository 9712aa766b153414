#pragma once

#include <QTimer>

#include <functional>

// Timers that run a block: started on the current thread's event loop, or made only. Stopping and
// deleting the timer ends it; until then it keeps the block.
QTimer* scheduledTimerWithTimeInterval(double seconds, std::function<void()> block, bool repeats,
                                       QObject* parent = nullptr);
QTimer* timerWithTimeInterval(double seconds, std::function<void()> block, bool repeats, QObject* parent = nullptr);
