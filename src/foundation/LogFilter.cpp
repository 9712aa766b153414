#include "foundation/LogFilter.h"

#include <atomic>
#include <mutex>

namespace {

struct Filter
{
    std::mutex mutex;
    QStringList strings;
    std::atomic<bool> empty{true}; // read without the lock for every line
};

Filter& filter()
{
    static Filter instance;
    return instance;
}

} // namespace

namespace LogFilter {

void setExcludedStrings(const QStringList& strings)
{
    Filter& f = filter();
    std::lock_guard lock(f.mutex);
    f.strings.clear();
    for (const QString& s : strings)
        if (!s.isEmpty())
            f.strings.append(s);
    f.empty = f.strings.isEmpty();
}

QStringList excludedStrings()
{
    Filter& f = filter();
    std::lock_guard lock(f.mutex);
    return f.strings;
}

bool isExcluded(const QString& message)
{
    Filter& f = filter();
    if (f.empty)
        return false;
    std::lock_guard lock(f.mutex);
    for (const QString& s : std::as_const(f.strings))
        if (message.contains(s))
            return true;
    return false;
}

} // namespace LogFilter
