#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct zip;

// A ZIP archive made entry by entry: files are read from where they are when the archive is
// written (nothing is copied beside it first), bytes from memory. It is written to a temporary
// name beside the target and renamed into place by commit(); nothing is left at the target when
// it fails or is not committed. Each entry carries the time it is given, else a file's own
// modification time and, for bytes, the time they were added.
class ZipFileWriter
{
public:
    explicit ZipFileWriter(const QString& zipPath, std::optional<QDateTime> entryTime = std::nullopt);
    ~ZipFileWriter();
    ZipFileWriter(const ZipFileWriter&) = delete;
    ZipFileWriter& operator=(const ZipFileWriter&) = delete;

    // False when the archive could not be begun (or was written).
    bool ok() const { return m_archive != nullptr; }
    // False when the file cannot be read now; the archive stays usable.
    bool addFile(const QString& name, const QString& path);
    bool addBytes(const QString& name, QByteArray bytes);
    bool addFolder(const QString& name);
    // Writes the archive and renames it into place; false when it could not be written.
    bool commit();

private:
    bool add(const QString& name, struct zip_source* source);
    void discard();

    QString m_path;
    QString m_partial;
    std::optional<QDateTime> m_entryTime;
    struct zip* m_archive = nullptr;
    QList<QByteArray> m_bytes; // kept until the archive is written
};
