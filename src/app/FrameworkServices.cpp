#include "app/FrameworkServices.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex tempLock;
QString tempFolder; // guarded by tempLock

QString logFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return base + QStringLiteral("/papyrant/logs");
}

} // namespace

QString FrameworkServices::privateApplicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/papyrant");
}

QString FrameworkServices::privateTempFolder()
{
    std::lock_guard lock(tempLock);
    if (tempFolder.isEmpty() || !QDir(tempFolder).exists()) {
        const QString base = QDir::tempPath() + QStringLiteral("/papyrant-") + uidShort();
        if (QDir().mkpath(base)) {
            QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            tempFolder = base;
        }
    }
    return tempFolder;
}

std::optional<QString> FrameworkServices::privateTempFileNameWithSuffix(const QString& suffix)
{
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QLatin1Char('/') + uidShort() + QLatin1Char('.') + suffix;
}

void FrameworkServices::destroyPrivateTempFolder()
{
    std::lock_guard lock(tempLock);
    if (!tempFolder.isEmpty())
        QDir(tempFolder).removeRecursively();
    tempFolder.clear();
}

QString FrameworkServices::uidShort()
{
    return zqUUID().left(12);
}

QString FrameworkServices::currentLogFile()
{
    return logFolder() + QStringLiteral("/papyrant.log");
}

QString FrameworkServices::previousLogFile()
{
    return logFolder() + QStringLiteral("/papyrant-prev.log");
}

void FrameworkServices::startLogFile()
{
    QDir().mkpath(logFolder());
    if (QFile::exists(currentLogFile())) {
        QFile::remove(previousLogFile());
        QFile::rename(currentLogFile(), previousLogFile());
    }
    (void)MuraLog::sharedObject().setLogFile(currentLogFile());
}
