/*
 * Walks a folder tree and hands each folder and file to a ZipFileWriter under its path relative to
 * that folder; the first refused entry ends the run, and the writer's destructor then drops the
 * unfinished archive.
 */
#include "export/ZipArchive.h"

#include "export/ZipFileWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

bool ZipArchive::zipFolderContent(const QString& folder, const QString& zipPath)
{
    ZipFileWriter archive(zipPath);
    if (!archive.ok())
        return false;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Tested before isDir(), which follows links and would report a linked folder as a real
        // one.
        if (entry.isSymLink())
            continue; // only what the export wrote itself
        const QString name = base.relativeFilePath(entry.filePath());
        const bool added = entry.isDir() ? archive.addFolder(name) : archive.addFile(name, entry.filePath());
        if (!added)
            return false;
    }
    return archive.commit();
}
