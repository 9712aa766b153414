/*
 * Collects entries in a libzip archive opened under a partial name and turns them into the
 * finished file in commit(). The add methods only register sources, so files must stay in place
 * and byte buffers alive until zip_close() reads them. The archive handle doubles as the state:
 * once it is null, adding and committing return false.
 */
#include "export/ZipFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

ZipFileWriter::ZipFileWriter(const QString& zipPath, std::optional<QDateTime> entryTime)
    : m_path(zipPath), m_partial(zipPath + QStringLiteral(".part")), m_entryTime(std::move(entryTime))
{
    // ZIP_EXCL makes zip_open() fail on an existing file, so a leftover partial file has to go
    // first.
    QFile::remove(m_partial);
    int error = 0;
    m_archive = zip_open(QFile::encodeName(m_partial).constData(), ZIP_CREATE | ZIP_EXCL, &error);
}

ZipFileWriter::~ZipFileWriter()
{
    discard();
}

void ZipFileWriter::discard()
{
    if (!m_archive)
        return;
    zip_discard(m_archive);
    m_archive = nullptr;
    QFile::remove(m_partial);
}

bool ZipFileWriter::add(const QString& name, zip_source_t* source)
{
    const QByteArray entry = name.toUtf8();
    const zip_int64_t index = zip_file_add(m_archive, entry.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes over the source only when zip_file_add() succeeds; after a failure it still
        // belongs to the caller.
        zip_source_free(source);
        return false;
    }
    return !m_entryTime
           || zip_file_set_mtime(m_archive, zip_uint64_t(index), time_t(m_entryTime->toSecsSinceEpoch()), 0) == 0;
}

bool ZipFileWriter::addFile(const QString& name, const QString& path)
{
    if (!m_archive || !QFileInfo(path).isFile())
        return false;
    // The file is read when the archive is written.
    zip_source_t* source = zip_source_file(m_archive, QFile::encodeName(path).constData(), 0, -1);
    return source && add(name, source);
}

bool ZipFileWriter::addBytes(const QString& name, QByteArray bytes)
{
    if (!m_archive)
        return false;
    // libzip keeps a bare pointer to these bytes. Growing the list moves the QByteArray objects
    // but not their heap data, so earlier pointers stay valid.
    m_bytes.append(std::move(bytes));
    const QByteArray& kept = m_bytes.last();
    zip_source_t* source = zip_source_buffer(m_archive, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    return source && add(name, source);
}

bool ZipFileWriter::addFolder(const QString& name)
{
    return m_archive && zip_dir_add(m_archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
}

bool ZipFileWriter::commit()
{
    if (!m_archive)
        return false;
    if (zip_close(m_archive) != 0) {
        discard();
        return false;
    }
    m_archive = nullptr;
    m_bytes.clear();
    // QFile::rename() does not overwrite, so an older target is removed, but only once the new
    // archive is completely written.
    QFile::remove(m_path);
    if (QFile::rename(m_partial, m_path))
        return true;
    QFile::remove(m_partial);
    return false;
}
