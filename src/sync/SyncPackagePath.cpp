/*
 * Compares the cleaned paths as text, then walks from the root down one component at a time,
 * asking the file system about each until one is a link or missing.
 */
#include "sync/SyncPackagePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool syncPathStaysInside(const QString& root, const QString& path, FileSystem& files)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    // The added slash refuses the root itself and its siblings: with root /a/pkg, /a/pkgs/x fails.
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/')))
        return false;
    QString current = cleanRoot;
    const QStringList parts = cleanPath.sliced(cleanRoot.size() + 1).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QStringLiteral("..") || part == QStringLiteral("."))
            return false;
        current += QLatin1Char('/') + part;
        const FileStat stat = files.stat(current);
        if (stat.isLink)
            return false;
        if (!stat.exists())
            return true; // nothing below a missing entry exists yet
    }
    return true;
}
