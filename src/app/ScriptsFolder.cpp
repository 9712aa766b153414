#include "app/ScriptsFolder.h"

#include <QDir>
#include <QFileInfo>

QString ScriptsFolder::locate(const QString& programFolder)
{
    const QDir program(programFolder);
    for (const char* relative : {"../share/papyrant/scripts", "../resources/scripts"}) {
        const QString folder = QDir::cleanPath(program.absoluteFilePath(QString::fromLatin1(relative)));
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}
