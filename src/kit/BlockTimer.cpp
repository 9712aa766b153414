#include "kit/BlockTimer.h"

#include <cmath>

QTimer* timerWithTimeInterval(double seconds, std::function<void()> block, bool repeats, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setInterval(static_cast<int>(std::lround(std::max(seconds, 0.0) * 1000.0)));
    timer->setSingleShot(!repeats);
    if (block)
        QObject::connect(timer, &QTimer::timeout, timer, std::move(block));
    return timer;
}

QTimer* scheduledTimerWithTimeInterval(double seconds, std::function<void()> block, bool repeats, QObject* parent)
{
    QTimer* timer = timerWithTimeInterval(seconds, std::move(block), repeats, parent);
    timer->start();
    return timer;
}
