#include "library/MigrationTransactions.h"

#include "sync/SyncChecksum.h"
#include "sync/SyncTransaction.h"

#include "foundation/AtomicFile.h"
#include "foundation/DistributedFile.h"
#include "foundation/FileSystem.h"
#include "foundation/FileSystemError.h"
#include "foundation/JsonWriter.h"

namespace {

constexpr char kLineFeed = '\n';
// Room for the header line in a file of the reader's largest size.
constexpr qint64 kHeaderRoom = 1024;

} // namespace

MigrationTransactions::MigrationTransactions(QString folder, QString suffix, qint64 timestamp,
                                             std::function<bool()> beforeWrite, Limits limits)
    : m_folder(std::move(folder)),
      m_suffix(std::move(suffix)),
      m_timestamp(timestamp),
      m_beforeWrite(std::move(beforeWrite)),
      m_limits(limits)
{
}

Result<void, QString> MigrationTransactions::add(const QVariantMap& change)
{
    const QByteArray line = jsonData(change);
    if (line.size() + kHeaderRoom > m_limits.fileBytes)
        return Failure{QStringLiteral("the record %1 is larger than a transaction can carry (%2 bytes)")
                           .arg(change.value(QStringLiteral("uid")).toString())
                           .arg(line.size())};
    if (m_lines > 0 && m_body.size() + 1 + line.size() > m_limits.bodyBytes)
        if (auto written = write(); !written)
            return written;
    if (m_lines > 0)
        m_body += kLineFeed;
    m_body += line;
    ++m_lines;
    ++m_changes;
    return {};
}

Result<void, QString> MigrationTransactions::finish()
{
    if (m_lines > 0 || m_written.isEmpty())
        return write();
    return {};
}

Result<void, QString> MigrationTransactions::write()
{
    QString target;
    try {
        target = zqDistributedFileURL(m_folder, m_written.size(), false, m_suffix);
    } catch (const FileSystemError& e) {
        return Failure{QString::fromUtf8(e.what())};
    }
    if (m_beforeWrite && !m_beforeWrite())
        return Failure{QStringLiteral("the copied files could not be flushed")};
    const SyncTransactionHeader header{kSyncTransactionVersion, syncChecksumText(m_body), m_timestamp, m_body.size()};
    QByteArray file = encodeTransactionHeader(header);
    file += kLineFeed;
    file += m_body;
    m_body.clear();
    if (auto written = atomicWriteFile(target, file); !written)
        return Failure{written.error().message};
    m_written << target;
    m_counts << m_lines;
    m_lines = 0;
    return {};
}

Result<void, QString> MigrationTransactions::verify() const
{
    for (qsizetype i = 0; i < m_written.size(); ++i) {
        QByteArray data;
        if (const auto read = FileSystem::local()->readFile(m_written[i], m_limits.fileBytes, data); !read.ok())
            return Failure{QStringLiteral("the written transaction does not read back: ") + read.error().message};
        qsizetype records = 0;
        const SyncDecodedTransaction checked =
            checkTransaction(data, [&](QByteArrayView, const QVariant&) { ++records; });
        if (!checked.ok())
            return Failure{QStringLiteral("the written transaction does not read back: ") + checked.errorText()};
        if (records != m_counts[i])
            return Failure{QStringLiteral("the written transaction reads back %1 of its %2 records")
                               .arg(records)
                               .arg(m_counts[i])};
    }
    return {};
}
