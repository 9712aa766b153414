#include "export/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

bool ZipArchive::zipFolderContent(const QString& folder, const QString& zipPath)
{
    const QString partial = zipPath + QStringLiteral(".part");
    QFile::remove(partial);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(partial).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    const QDir base(folder);
    bool ok = true;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue; // only what the export wrote itself
        const QByteArray name = base.relativeFilePath(entry.filePath()).toUtf8();
        if (entry.isDir()) {
            ok = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(entry.filePath()).constData(), 0, -1);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            ok = false;
        }
    }
    if (!ok) {
        zip_discard(archive);
        QFile::remove(partial);
        return false;
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        QFile::remove(partial);
        return false;
    }
    QFile::remove(zipPath);
    return QFile::rename(partial, zipPath);
}
