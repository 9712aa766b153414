#pragma once

#include "foundation/FileError.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <mutex>
#include <optional>

// The library's index from file content (size and SHA-256) to the uid of the document that holds
// it, so that an import can tell a file it has already. Filled from the store at the first sync
// read, kept current by the sync engine, emptied when the library closes; never written to disk.
// Safe for use from any thread.
class DuplicateCache
{
public:
    struct AssetKey
    {
        qint64 size = 0;
        QString checksum; // SHA-256 in unpadded base64url, 43 characters

        bool isValid() const { return size > 0 && !checksum.isEmpty(); }
        bool operator==(const AssetKey& other) const = default;
    };

    // One live document, as the fill reads it from the store.
    struct Entry
    {
        QString uid;
        QString asset;         // asset URL of the PDF, or null
        QString assetOriginal; // asset URL of the original file, or null
    };

    void setDuplicate(const QString& assetUrl, const QString& uid);
    // Moves the document from the content of its old file to that of its new one. The old key is
    // dropped only while it still leads to this document: another document with the same content
    // keeps being found.
    void replaceDuplicate(const QString& oldAssetUrl, const QString& newAssetUrl, const QString& uid);
    void removeDuplicates(const QString& uid);

    // The uid that holds this content; on a miss the content is reserved (so a second import of it,
    // even a concurrent one, is told it exists) and nothing is returned. `reserved`, when given,
    // receives the key of a reservation made by this call.
    std::optional<QString> lookupOrReserve(const AssetKey& key, std::optional<AssetKey>* reserved = nullptr);
    std::optional<QString> findDuplicate(QByteArrayView data, std::optional<AssetKey>* reserved = nullptr);
    // A file that cannot be read counts as new, and nothing is reserved for it.
    std::optional<QString> findDuplicate(const QUrl& fileUrl, std::optional<AssetKey>* reserved = nullptr);
    // Called when the import that reserved a content creates no document: the content is new again.
    // A key that a document has taken over in the meantime stays.
    void releaseReservation(const AssetKey& key);

    // Adds the keys of these documents (it does not empty the cache first).
    void duplicatesFillCache(const QList<Entry>& entries);
    void removeAll();
    qsizetype count() const;

    // Size and checksum from the query items "s" and "d" of an asset URL
    // ("asset:///<client>/<index>/<name>?t=<type>&s=<size>&d=<checksum>"); nothing when it does not parse.
    static std::optional<AssetKey> keyFromAssetUrl(const QString& assetUrl);
    static AssetKey keyForData(QByteArrayView data);
    // Reads the file in chunks of 1 MiB; a failure with the reason when it cannot be read.
    // The three build on the asset descriptions of the sync layer, so keys match stored assets.
    static FileResult<AssetKey> keyForFile(const QString& path);

private:
    struct Holder
    {
        QString uid;
        bool reservation = false;
    };

    void store(const QString& assetUrl, const QString& uid);

    mutable std::recursive_mutex m_lock;
    QHash<AssetKey, Holder> m_cache;
};

size_t qHash(const DuplicateCache::AssetKey& key, size_t seed = 0) noexcept;
