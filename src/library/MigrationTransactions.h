#pragma once

#include "sync/SyncTransactionStore.h"

#include "foundation/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The transaction files a conversion writes for its client, change record by change record. A
// file is closed once its body reaches kMaxBodyBytes and the next one is begun, so that no file
// passes what the reader takes (a document with a value of hundreds of megabytes made one file of
// more than a gigabyte, which no computer would read: the converted library opened empty). A
// single record that no file could carry is refused before anything of it is written. Each file
// is read back and checked before the conversion may count as done.
class MigrationTransactions
{
public:
    // What one file's body holds before the next is begun.
    static constexpr qint64 kMaxBodyBytes = 16LL * 1024 * 1024;

    struct Limits
    {
        qint64 bodyBytes = kMaxBodyBytes;
        // The largest file a reader takes.
        qint64 fileBytes = SyncTransactionStore::kMaxTransactionFileBytes;
    };

    // `folder`: the client's transaction folder; files are named by their number with `suffix`.
    // `beforeWrite` runs before each file is written (the copied asset files reach the disk
    // before the transaction that refers to them); false from it fails the write.
    MigrationTransactions(QString folder, QString suffix, qint64 timestamp, std::function<bool()> beforeWrite,
                          Limits limits);

    // Adds one change record; writes the file before it when it is full. The failure's text for
    // the log and the user.
    Result<void, QString> add(const QVariantMap& change);
    // Writes what is left (also a file without records when nothing was added).
    Result<void, QString> finish();
    // Reads every written file back as another computer would and counts its records.
    Result<void, QString> verify() const;

    qsizetype changes() const { return m_changes; }
    const QStringList& files() const { return m_written; }

private:
    Result<void, QString> write();

    QString m_folder;
    QString m_suffix;
    qint64 m_timestamp;
    std::function<bool()> m_beforeWrite;
    Limits m_limits;
    QByteArray m_body;
    qsizetype m_lines = 0;   // records in m_body
    qsizetype m_changes = 0; // records added
    QStringList m_written;
    QList<qsizetype> m_counts; // records of each written file
};
