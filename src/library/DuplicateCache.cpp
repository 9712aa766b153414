#include "library/DuplicateCache.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "sync/SyncAssetInfo.h"
#include "sync/SyncAssetUrl.h"

size_t qHash(const DuplicateCache::AssetKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size, key.checksum);
}

std::optional<DuplicateCache::AssetKey> DuplicateCache::keyFromAssetUrl(const QString& assetUrl)
{
    const auto info = assetInfoFromAssetUrl(assetUrl);
    if (!info)
        return std::nullopt;
    return AssetKey{info->size, info->checksum};
}

DuplicateCache::AssetKey DuplicateCache::keyForData(QByteArrayView data)
{
    const AssetInfo info = assetInfo(data);
    return {info.size, info.checksum};
}

FileResult<DuplicateCache::AssetKey> DuplicateCache::keyForFile(const QString& path)
{
    const auto info = assetInfoFromFile(path);
    if (!info)
        return Failure{info.error()};
    return AssetKey{info->size, info->checksum};
}

void DuplicateCache::store(const QString& assetUrl, const QString& uid)
{
    if (assetUrl.isNull())
        return;
    const auto key = keyFromAssetUrl(assetUrl);
    if (!key)
        return;
    if (!key->isValid()) {
        MuraLogger::warning(QStringLiteral("setDuplicate: Invalid asset info for ") + assetUrl);
        return;
    }
    std::lock_guard lock(m_lock);
    m_cache.insert(*key, Holder{uid, false});
}

void DuplicateCache::setDuplicate(const QString& assetUrl, const QString& uid)
{
    store(assetUrl, uid);
}

void DuplicateCache::replaceDuplicate(const QString& oldAssetUrl, const QString& newAssetUrl, const QString& uid)
{
    const auto oldKey = oldAssetUrl.isNull() ? std::nullopt : keyFromAssetUrl(oldAssetUrl);
    const auto newKey = newAssetUrl.isNull() ? std::nullopt : keyFromAssetUrl(newAssetUrl);
    if (!oldKey && !newKey)
        return;
    if (oldKey && newKey && *oldKey == *newKey)
        return;
    std::lock_guard lock(m_lock);
    if (oldKey && oldKey->isValid()) {
        const auto it = m_cache.constFind(*oldKey);
        if (it != m_cache.constEnd() && !it->reservation && it->uid == uid)
            m_cache.erase(it);
    }
    if (newKey && newKey->isValid())
        m_cache.insert(*newKey, Holder{uid, false});
}

void DuplicateCache::removeDuplicates(const QString& uid)
{
    std::lock_guard lock(m_lock);
    m_cache.removeIf([&uid](const QHash<AssetKey, Holder>::iterator& it) { return it->uid == uid; });
}

std::optional<QString> DuplicateCache::lookupOrReserve(const AssetKey& key, std::optional<AssetKey>* reserved)
{
    if (reserved)
        reserved->reset();
    std::lock_guard lock(m_lock);
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return it->uid;
    m_cache.insert(key, Holder{zqUUID(), true});
    if (reserved)
        *reserved = key;
    return std::nullopt;
}

std::optional<QString> DuplicateCache::findDuplicate(QByteArrayView data, std::optional<AssetKey>* reserved)
{
    MuraLogger::debug(QStringLiteral("findDuplicate for data with size %1").arg(data.size()));
    return lookupOrReserve(keyForData(data), reserved);
}

std::optional<QString> DuplicateCache::findDuplicate(const QUrl& fileUrl, std::optional<AssetKey>* reserved)
{
    if (reserved)
        reserved->reset();
    const QString path = fileUrl.toLocalFile();
    MuraLogger::debug(QStringLiteral("findDuplicate for file ") + path);
    const auto key = keyForFile(path);
    if (!key) {
        MuraLogger::warning(QStringLiteral("findDuplicate error ") + key.error().message);
        return std::nullopt;
    }
    return lookupOrReserve(*key, reserved);
}

void DuplicateCache::releaseReservation(const AssetKey& key)
{
    std::lock_guard lock(m_lock);
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd() && it->reservation)
        m_cache.erase(it);
}

void DuplicateCache::duplicatesFillCache(const QList<Entry>& entries)
{
    for (const Entry& entry : entries) {
        QString uid = entry.uid;
        if (uid.isEmpty()) {
            MuraLogger::warning(QStringLiteral("Document without UID found, still adding with random UID"));
            uid = zqUUID();
        }
        store(entry.asset, uid);
        store(entry.assetOriginal, uid);
    }
    std::lock_guard lock(m_lock);
    MuraLogger::info(QStringLiteral("Duplicates cache filled with %1 items").arg(m_cache.size()));
}

void DuplicateCache::removeAll()
{
    std::lock_guard lock(m_lock);
    m_cache.clear();
}

qsizetype DuplicateCache::count() const
{
    std::lock_guard lock(m_lock);
    return m_cache.size();
}
