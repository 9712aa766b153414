#include "library/DuplicateCache.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrlQuery>

namespace {

constexpr qint64 kChunkSize = 1024 * 1024;

QString checksumText(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

size_t qHash(const DuplicateCache::AssetKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size, key.checksum);
}

std::optional<DuplicateCache::AssetKey> DuplicateCache::keyFromAssetUrl(const QString& assetUrl)
{
    const QUrl url(assetUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("asset"))
        return std::nullopt;
    // The path is "/<client id>/<index>[/<name>]".
    const QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/')).mid(1);
    if (parts.size() < 2 || parts[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    parts[1].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("s")) || !query.hasQueryItem(QStringLiteral("d")))
        return std::nullopt;
    const qint64 size = query.queryItemValue(QStringLiteral("s")).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return AssetKey{size, query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded)};
}

DuplicateCache::AssetKey DuplicateCache::keyForData(QByteArrayView data)
{
    return {data.size(), checksumText(QCryptographicHash::hash(data, QCryptographicHash::Sha256))};
}

std::optional<DuplicateCache::AssetKey> DuplicateCache::keyForFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunkSize);
        if (n < 0) {
            if (error)
                *error = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        size += n;
    }
    return AssetKey{size, checksumText(hash.result())};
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
    QString error;
    const auto key = keyForFile(path, &error);
    if (!key) {
        MuraLogger::warning(QStringLiteral("findDuplicate error ") + error);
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
