#include "import/script/DataRegistry.h"

#include "foundation/MuraLogger.h"

#include <mutex>

DataRegistry& DataRegistry::shared()
{
    static DataRegistry* registry = new DataRegistry; // never released: lent bytes may be read until the end
    return *registry;
}

void DataRegistry::store(const QByteArray& data, const QString& identifier)
{
    {
        std::unique_lock lock(m_mutex);
        m_dataStore.insert(identifier, data);
    }
    MuraLogger::debug(QStringLiteral("#js Stored data object '%1' (%2 bytes)").arg(identifier).arg(data.size()));
}

void DataRegistry::remove(const QString& identifier)
{
    {
        std::unique_lock lock(m_mutex);
        m_dataStore.remove(identifier);
    }
    MuraLogger::debug(QStringLiteral("#js Removed data object '%1'").arg(identifier));
}

std::optional<DataRegistry::Chunk> DataRegistry::getChunk(const QString& identifier, qint64 offset, qint64 length) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_dataStore.constFind(identifier);
    const qint64 size = it == m_dataStore.constEnd() ? 0 : it->size();
    if (it == m_dataStore.constEnd() || offset < 0 || offset >= size || length < 0) {
        MuraLogger::warning(QStringLiteral("#js Invalid chunk request for '%1': offset=%2, length=%3")
                                .arg(identifier)
                                .arg(offset)
                                .arg(length));
        return std::nullopt;
    }
    // offset + length may not fit: compare with what is left instead.
    const qint64 count = std::min(length, size - offset);
    const qint64 end = offset + count;
    MuraLogger::debug(QStringLiteral("#js Retrieved chunk from '%1': %2-%3 (%4 bytes)")
                          .arg(identifier)
                          .arg(offset)
                          .arg(end)
                          .arg(count));
    return Chunk{it->mid(offset, count).toBase64(), count};
}

std::optional<qint64> DataRegistry::size(const QString& identifier) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_dataStore.constFind(identifier);
    if (it == m_dataStore.constEnd())
        return std::nullopt;
    return it->size();
}
