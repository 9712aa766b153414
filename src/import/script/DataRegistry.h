#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <shared_mutex>

// The process-wide registry through which byte blocks are lent to scripts: stored under an
// identifier, read by the script in base64 chunks, withdrawn when the call is over. Reads run
// side by side, writes alone; a read that starts after a store sees the bytes, one that starts
// after a remove does not.
class DataRegistry
{
public:
    static DataRegistry& shared();

    DataRegistry() = default;
    DataRegistry(const DataRegistry&) = delete;
    DataRegistry& operator=(const DataRegistry&) = delete;

    // Puts the bytes under the identifier, replacing what was there.
    void store(const QByteArray& data, const QString& identifier);
    // Withdraws the identifier; nothing happens when it is not stored.
    void remove(const QString& identifier);

    struct Chunk
    {
        QByteArray base64; // standard base64, no line breaks
        qint64 length = 0; // bytes in the chunk
    };
    // The bytes from `offset` on, at most `length` of them. Nothing (logged) when the identifier is
    // not stored, the offset is negative or not below the size, or the length is negative.
    std::optional<Chunk> getChunk(const QString& identifier, qint64 offset, qint64 length) const;
    std::optional<qint64> size(const QString& identifier) const;

private:
    mutable std::shared_mutex m_mutex;
    QHash<QString, QByteArray> m_dataStore;
};
