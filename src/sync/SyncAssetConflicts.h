#pragma once

#include "sync/SyncAssetInfo.h"
#include "sync/SyncConflictCopies.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FileSystem;
class ManagedObjectContext;
class SyncOwnAssets;

// Documents that name `from` are to name `to`, which holds the same bytes in a file of its own.
struct SyncAssetMove
{
    QString from;
    QString to;
    QStringList uids;

    bool operator==(const SyncAssetMove&) const = default;
};

// Gives this computer's documents their files back when the cloud folder put another computer's
// version in place of an asset file this computer wrote (two computers writing as one client, as a
// cloned disk does, gave the same number to two files) and kept this computer's beside it as a
// conflict copy. Only the computer that wrote the file acts, and only for documents whose
// reference carries the checksum of its bytes: the file in place and the copy stay as they are,
// the bytes go into the package again under a new number of this computer's client, and the
// documents are pointed there with an ordinary change, which every other computer takes in.
class SyncAssetConflicts
{
public:
    // Stores `data` (described by `info`) as a new asset of this computer and waits for its file;
    // gives its asset URL, or nothing when it could not be written.
    using Store = std::function<std::optional<QString>(const QByteArray& data, const AssetInfo& info)>;

    SyncAssetConflicts(SyncOwnAssets& own, FileSystem& files, Store store);

    // Looks at the conflict copies kept beside their originals (read pass, `moc` its context) and
    // stores again the bytes of each file this run wrote whose place another computer's version
    // took; gives the documents to point to the new files.
    QList<SyncAssetMove> mend(const SyncConflictCopyList& keptBeside, ManagedObjectContext& moc);

    // Points the documents of `moves` that still name the old reference to the new one (the
    // library's main context, on its thread); gives how many references changed.
    static int pointDocuments(ManagedObjectContext& moc, const QList<SyncAssetMove>& moves);

private:
    // The content of `path` when it is `size` bytes long with `checksum`; nothing otherwise.
    std::optional<QByteArray> contentIf(const QString& path, qint64 size, const QString& checksum) const;
    // Whether `path` holds `size` bytes with `checksum` (a file of another size is not read).
    bool holds(const QString& path, qint64 size, const QString& checksum) const;

    SyncOwnAssets& m_own;
    FileSystem& m_files;
    Store m_store;
};
