#pragma once

#include "sync/SyncTransactionLines.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SyncFileCoordinator;
struct SyncStatus;

// The transaction logs of a package: folder "transactions", one folder per client id, file n of a
// client at the distributed path of n with the package's file suffix. Client ids come from other
// computers' files, so every path is built only from an id of the identifier alphabet and a number;
// nothing outside the package is ever read or written.
class SyncTransactionStore
{
public:
    enum class ReadOutcome {
        read,    // checked; `transaction` holds the header and the record lines
        missing, // no such file (the end of the client's log, or a gap)
        broken,  // present but unreadable or damaged; `transaction` or `errorText` says why
        refused, // the client id or the index cannot name a file of the package
    };
    struct ReadResult
    {
        ReadOutcome outcome = ReadOutcome::missing;
        SyncTransactionLines transaction;
        QString path;
        QString errorText;
    };

    // `extension` is ".dat" or "" (see transactionFileExtension); `files` must outlive the store.
    SyncTransactionStore(const QString& packagePath, QString extension, SyncFileCoordinator& files);

    QString transactionsFolder() const { return m_transactionsFolder; }
    QString extension() const { return m_extension; }

    // The client's folder, or nothing when the id is not an identifier.
    std::optional<QString> clientFolder(const QString& clientId) const;
    // The file of transaction `index`, or nothing for a refused client id, a negative index, or a
    // place that a symbolic link inside the package would lead elsewhere.
    std::optional<QString> transactionFilePath(const QString& clientId, qint64 index) const;

    // Writes the complete file for transaction `index` (replacing one that is there) and returns true
    // once it is in place; only then may the caller count the transaction as written.
    [[nodiscard]] bool writeTransaction(const QString& clientId, qint64 index, QByteArrayView data);
    // Writes at the first index from `firstIndex` on that has no file yet (a file already there is
    // never replaced: its number was used before the status knew it) and gives the index written,
    // or nothing when the write failed. The caller's next index is the result + 1.
    [[nodiscard]] std::optional<qint64> writeNextTransaction(const QString& clientId, qint64 firstIndex,
                                                             QByteArrayView data);

    // writeNextTransaction for this computer's client from the status's next number; only once the
    // file is in place does the status count it (its localIndex moves past the number written).
    [[nodiscard]] std::optional<qint64> appendTransaction(SyncStatus& status, QByteArrayView data);

    // The writer's mark of a client folder ("writer.json", which no reader takes for a transaction):
    // the session of the engine run that wrote the folder last and the number of its next
    // transaction, written after the status that counts those transactions. A mark that names a
    // number beyond what this computer's status counts shows that another computer writes as the
    // same client (a cloned disk, a per-device folder copied or restored from a backup).
    struct WriterMark
    {
        QString session;
        qint64 next = 0;
    };
    std::optional<WriterMark> writerMark(const QString& clientId) const;
    [[nodiscard]] bool writeWriterMark(const QString& clientId, const WriterMark& mark);
    // The sessions of the conflict copies of the mark that a cloud client kept when two computers
    // wrote it at once; `remove` takes the copies away once read.
    QStringList writerMarkCopySessions(const QString& clientId, bool remove);
    static constexpr const char* kWriterMarkFileName = "writer.json";

    // Touches no state of the store: a read pass reads the next file on a worker thread with it.
    ReadResult readTransaction(const QString& clientId, qint64 index) const;

    // The client folders below "transactions" whose names are identifiers, sorted; other entries
    // (junk files, conflict copies, hidden folders) are left out.
    QStringList clientIds() const;
    // The transaction numbers present in a client's folder, ascending; only files whose place is
    // the distributed path of their number count.
    QList<qint64> transactionIndexes(const QString& clientId) const;

    // The number of the file at `relativePath` below a client folder, or nothing when the path is
    // not the distributed path of a number with `extension`.
    static std::optional<qint64> transactionIndexFromRelativePath(const QString& relativePath,
                                                                  const QString& extension);

    static constexpr qint64 kMaxTransactionFileBytes = qint64(1) << 30;

private:
    std::optional<QString> writerMarkPath(const QString& clientId) const;

    QString m_packagePath;
    QString m_transactionsFolder;
    QString m_extension;
    SyncFileCoordinator& m_files;
};
