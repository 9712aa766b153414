#include "import/ImportTrash.h"

#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

void scheduleTrash(const QString& path, int delayMs)
{
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [path] { moveImportedOriginalToTrash(path); });
}

void moveImportedOriginalToTrash(const QString& path)
{
    if (moveItemToTrash(path))
        return;
    MuraLogger::warning(QStringLiteral("#import Item at URL ") + path
                        + QStringLiteral(" has not been moved to trash, due to error: the trash refused it"));
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    MuraLogger::info(QStringLiteral("#import Trying to move to trash folder"));
    const QString folder = info.dir().filePath(QStringLiteral(".TabrinoTrash"));
    if (!QDir().mkpath(folder)) {
        MuraLogger::warning(QStringLiteral("#import Was not able to create folder ") + folder);
        return;
    }
    MuraLogger::info(QStringLiteral("#import Moving to the trash folder beside it"));
    MuraLogger::debug(QStringLiteral("#import Moving to ") + folder);
    if (!QFile::rename(path, QDir(folder).filePath(info.fileName())))
        MuraLogger::warning(QStringLiteral("#import could not move the original into ") + folder);
}
