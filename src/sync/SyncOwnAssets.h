#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// The asset files this run of the engine gave numbers to, by file, with what it wrote there. Two
// computers writing as one client (a cloned disk) may both write a number before either sees the
// other's file; the cloud folder then keeps one in place and the other beside it as a conflict
// copy, and only the computer that wrote a file knows which of the two is its own. Any thread.
class SyncOwnAssets
{
public:
    struct Written
    {
        QString clientId;
        qint64 index = 0;
        qint64 size = 0;
        QString checksum;
    };

    void remember(const QString& path, Written written);
    std::optional<Written> find(const QString& path) const;
    void forget(const QString& path);

    // The form paths are compared in: absolute and clean.
    static QString key(const QString& path);

private:
    mutable std::mutex m_lock;
    QHash<QString, Written> m_written;
};
