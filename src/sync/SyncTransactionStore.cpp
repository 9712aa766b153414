/*
 * Maps client ids and transaction numbers to files of a package and back, and reads and writes
 * those files. Paths start at clientFolder, which checks the id; transactionFilePath and
 * writerMarkPath then check that the result stays inside the package. Readers and writers ask for
 * the path first and stop when there is none. Listing goes the other way:
 * transactionIndexFromRelativePath turns names found on disk into numbers. The store keeps no list
 * of files, so its answers come from the file system at the time of the call.
 */
#include "sync/SyncTransactionStore.h"

#include "sync/SyncConflictCopies.h"
#include "sync/SyncFileCoordinator.h"
#include "sync/SyncIdentifier.h"
#include "sync/SyncPackagePath.h"
#include "sync/SyncStatus.h"

#include "foundation/DistributedFile.h"
#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 kEntriesPerFolder = 1000;

// A decimal group of the distributed path: digits only, no leading zero unless it is "0".
std::optional<qint64> parseGroup(QStringView text)
{
    // Eighteen digits stay below 10^18, which fits a qint64, so the loop cannot overflow. An empty
    // group, as in "2//5", and a padded one such as "007" are refused, so that a number has one
    // spelling.
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

// m_transactionsFolder is built from m_packagePath, so m_packagePath must stay declared before it
// in the class: members are initialized in that order.
SyncTransactionStore::SyncTransactionStore(const QString& packagePath, QString extension, SyncFileCoordinator& files)
    : m_packagePath(QDir::cleanPath(packagePath)),
      m_transactionsFolder(m_packagePath + QStringLiteral("/transactions")),
      m_extension(std::move(extension)),
      m_files(files)
{
}

std::optional<QString> SyncTransactionStore::clientFolder(const QString& clientId) const
{
    if (!isSyncIdentifier(clientId))
        return std::nullopt;
    return m_transactionsFolder + QLatin1Char('/') + clientId;
}

std::optional<QString> SyncTransactionStore::transactionFilePath(const QString& clientId, qint64 index) const
{
    const auto folder = clientFolder(clientId);
    if (!folder || index < 0)
        return std::nullopt;
    QString path = zqDistributedFileURL(*folder, index, true, m_extension);
    if (!syncPathStaysInside(m_packagePath, path, m_files.fileSystem()))
        return std::nullopt;
    return path;
}

bool SyncTransactionStore::writeTransaction(const QString& clientId, qint64 index, QByteArrayView data)
{
    const auto path = transactionFilePath(clientId, index);
    if (!path) {
        MuraLogger::warning(QStringLiteral("#sync Refused to write a transaction of client ") + clientId);
        return false;
    }
    return m_files.zqWriteDataAndWait(data, *path);
}

std::optional<qint64> SyncTransactionStore::writeNextTransaction(const QString& clientId, qint64 firstIndex,
                                                                 QByteArrayView data)
{
    // A negative start counts from 0. With files 5 and 6 present, a start at 5 is turned down
    // twice and the data lands in 7.
    for (qint64 index = std::max<qint64>(firstIndex, 0);; ++index) {
        const auto path = transactionFilePath(clientId, index);
        if (!path) {
            MuraLogger::warning(QStringLiteral("#sync Refused to write a transaction of client ") + clientId);
            return std::nullopt;
        }
        bool existed = false;
        // existed tells a taken number from a failed write. A taken one moves the loop on to the
        // next number; a failed one ends it, since a write that keeps failing would otherwise be
        // tried without end.
        if (m_files.writeNewFileAndWait(data, *path, &existed))
            return index;
        if (!existed)
            return std::nullopt;
        MuraLogger::warning(QStringLiteral("#sync Transaction %1 exists already, not replaced: ").arg(index) + *path);
    }
}

std::optional<qint64> SyncTransactionStore::appendTransaction(SyncStatus& status, QByteArrayView data)
{
    // On failure the status is left as it was, so the next append starts from the same number.
    const auto index = writeNextTransaction(status.localClientId, status.localIndex, data);
    if (index)
        status.noteTransactionWritten(*index);
    return index;
}

std::optional<QString> SyncTransactionStore::writerMarkPath(const QString& clientId) const
{
    const auto folder = clientFolder(clientId);
    if (!folder)
        return std::nullopt;
    QString path = *folder + QLatin1Char('/') + QLatin1String(kWriterMarkFileName);
    if (!syncPathStaysInside(m_packagePath, path, m_files.fileSystem()))
        return std::nullopt;
    return path;
}

std::optional<SyncTransactionStore::WriterMark> SyncTransactionStore::writerMark(const QString& clientId) const
{
    const auto path = writerMarkPath(clientId);
    if (!path || !m_files.fileSystem().stat(*path).exists())
        return std::nullopt;
    const auto data = m_files.zqReadData(*path, 64 * 1024);
    if (!data)
        return std::nullopt;
    const auto json = parseJson(*data);
    if (!json || json->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap object = json->toMap();
    bool ok = false;
    // A missing "next" also leaves ok false, so the mark is dropped, while a missing "session"
    // just gives an empty string.
    const qint64 next = object.value(QStringLiteral("next")).toLongLong(&ok);
    if (!ok || next < 0)
        return std::nullopt;
    return WriterMark{object.value(QStringLiteral("session")).toString(), next};
}

QStringList SyncTransactionStore::writerMarkCopySessions(const QString& clientId, bool remove)
{
    QStringList sessions;
    const auto folder = clientFolder(clientId);
    // The paths of the copies are built straight from this folder, so it is checked before
    // anything in it is listed, read or removed.
    if (!folder || !syncPathStaysInside(m_packagePath, *folder, m_files.fileSystem()))
        return sessions;
    for (const FileEntry& entry : m_files.fileSystem().list(*folder, ListDepth::children)) {
        if (!entry.stat.isFile() || conflictCopyOriginalName(entry.name) != QLatin1String(kWriterMarkFileName))
            continue;
        const QString path = *folder + QLatin1Char('/') + entry.name;
        if (const auto data = m_files.zqReadData(path, 64 * 1024))
            if (const auto json = parseJson(*data); json && json->typeId() == QMetaType::QVariantMap)
                sessions.append(json->toMap().value(QStringLiteral("session")).toString());
        if (remove)
            (void)m_files.fileSystem().remove(path);
    }
    return sessions;
}

bool SyncTransactionStore::writeWriterMark(const QString& clientId, const WriterMark& mark)
{
    const auto path = writerMarkPath(clientId);
    if (!path)
        return false;
    const QVariantMap object{{QStringLiteral("session"), mark.session}, {QStringLiteral("next"), mark.next}};
    return m_files.zqWriteDataAndWait(jsonData(object), *path);
}

SyncTransactionStore::ReadResult SyncTransactionStore::readTransaction(const QString& clientId, qint64 index) const
{
    ReadResult result;
    const auto path = transactionFilePath(clientId, index);
    if (!path) {
        result.outcome = ReadOutcome::refused;
        result.errorText = QStringLiteral("not a client id or transaction number of this package");
        return result;
    }
    // Set before the file is looked at, so that the missing and broken outcomes can name it too.
    result.path = *path;
    // Settled before the read, so that an absent file is reported as missing and not as broken.
    if (!m_files.fileSystem().stat(*path).exists()) {
        result.outcome = ReadOutcome::missing;
        return result;
    }
    auto data = m_files.zqReadData(*path, kMaxTransactionFileBytes);
    if (!data) {
        result.outcome = ReadOutcome::broken;
        result.errorText = QStringLiteral("unreadable");
        return result;
    }
    result.transaction = SyncTransactionLines::decode(*std::move(data));
    if (!result.transaction.ok()) {
        result.outcome = ReadOutcome::broken;
        result.errorText = result.transaction.errorText();
        return result;
    }
    result.outcome = ReadOutcome::read;
    return result;
}

QStringList SyncTransactionStore::clientIds() const
{
    QStringList ids;
    for (const FileEntry& entry : m_files.fileSystem().list(m_transactionsFolder, ListDepth::children)) {
        // A linked folder is left out, since it could lead outside the package.
        if (entry.stat.isFolder() && !entry.stat.isLink && isSyncIdentifier(entry.name))
            ids.append(entry.name);
    }
    ids.sort();
    return ids;
}

QList<qint64> SyncTransactionStore::transactionIndexes(const QString& clientId) const
{
    QList<qint64> indexes;
    const auto folder = clientFolder(clientId);
    if (!folder)
        return indexes;
    // The files lie below folders named after the groups of their number, so the whole tree is
    // listed and not just the children. The listing promises no numeric order, hence the sort
    // below.
    for (const FileEntry& entry : m_files.fileSystem().list(*folder, ListDepth::everything)) {
        if (!entry.stat.isFile())
            continue;
        if (const auto index = transactionIndexFromRelativePath(entry.name, m_extension))
            indexes.append(*index);
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

std::optional<qint64> SyncTransactionStore::transactionIndexFromRelativePath(const QString& relativePath,
                                                                             const QString& extension)
{
    QStringList parts = relativePath.split(QLatin1Char('/'));
    // A file directly in the client's folder, such as writer.json, has a single part and is turned
    // down here.
    if (parts.size() < 2 || !parts.last().endsWith(extension))
        return std::nullopt;
    parts.last().chop(extension.size());
    // The first part counts the groups after it. "2/1/234.dat" with the suffix ".dat" has two, 1
    // and 234, and the index grows from 0 to 1 and then to 1 * 1000 + 234 = 1234.
    const auto count = parseGroup(parts.first());
    if (!count || *count != parts.size() - 1)
        return std::nullopt;
    qint64 index = 0;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const auto group = parseGroup(parts[i]);
        if (!group || *group >= kEntriesPerFolder)
            return std::nullopt;
        // Seven groups of 999 pass the checks above but not this one: six make just under 10^18,
        // and that times 1000 exceeds a qint64.
        if (__builtin_mul_overflow(index, kEntriesPerFolder, &index) || __builtin_add_overflow(index, *group, &index))
            return std::nullopt;
    }
    // Only the one canonical place of a number counts ("2/0/5" is not file 5).
    if (zqDistributedFilePath(index, kEntriesPerFolder) != parts)
        return std::nullopt;
    return index;
}
