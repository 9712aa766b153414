#pragma once

#include "foundation/MuraLog.h"

#include <QList>
#include <QStringList>

#include <mutex>

namespace testsupport {

// Collects the log entries written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_id = MuraLog::sharedObject().addHandler([this](const MuraLog::Entry& e) {
            std::lock_guard lock(m_mutex);
            m_entries.append(e);
        });
    }
    ~LogCapture() { MuraLog::sharedObject().removeHandler(m_id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<MuraLog::Entry> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // Entries at `level` (or any level for 0) whose message contains `text`.
    int count(const QString& text = {}, int level = 0) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& e : m_entries)
            if ((level == 0 || e.level == level) && e.message.contains(text))
                ++n;
        return n;
    }
    bool contains(const QString& text, int level = 0) const { return count(text, level) > 0; }
    // What follows `prefix` in the messages that begin with it, in the order they were written.
    QStringList messagesAfter(const QString& prefix) const
    {
        std::lock_guard lock(m_mutex);
        QStringList rest;
        for (const auto& e : m_entries)
            if (e.message.startsWith(prefix))
                rest << e.message.mid(prefix.size());
        return rest;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    QList<MuraLog::Entry> m_entries;
    int m_id = 0;
};

} // namespace testsupport
