#include "app/FrameworkServices.h"

#include "app/AppIdentity.h"

#include "foundation/Identifiers.h"
#include "foundation/UserDefaults.h"
#include "foundation/ZqLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex tempLock;
QString tempFolder; // guarded by tempLock

// The log files of a program that logs into `folder` (relative to the user's state folder) under
// the identifier `id`.
QStringList logFilesOf(const QString& folder, const QString& id)
{
    QString base = id;
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = zqUserStateFolder() + QLatin1Char('/') + folder + QLatin1Char('/') + base;
    return {path + QStringLiteral(".log"), path + QStringLiteral("-prev.log")};
}

// PAPYRANT_LOG_LEVEL=info|debug|verbose shows the log on standard error as it is written.
std::optional<ZqLogLevel> screenLogLevel()
{
    const QByteArray asked = qgetenv("PAPYRANT_LOG_LEVEL");
    return asked == "info"      ? std::optional(ZqLogLevel::info)
           : asked == "debug"   ? std::optional(ZqLogLevel::debug)
           : asked == "verbose" ? std::optional(ZqLogLevel::verbose)
                                : std::nullopt;
}

void showLogOnScreen(ZqLog& logger)
{
    const std::optional<ZqLogLevel> level = screenLogLevel();
    if (!level)
        return;
    logger.setDebug(true);
    logger.setLevel(*level);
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
    return logFilesOf(QStringLiteral("papyrant"), AppIdentity::kApplicationId).first();
}

QString FrameworkServices::previousLogFile()
{
    return logFilesOf(QStringLiteral("papyrant"), AppIdentity::kApplicationId).last();
}

QStringList FrameworkServices::shareLogFiles()
{
    return logFilesOf(QStringLiteral("papyrant/papyrant-share/Logs"), AppIdentity::kShareApplicationId);
}

void FrameworkServices::startScreenLog()
{
    showLogOnScreen(*ZqLog::sharedObject());
}

void FrameworkServices::startLogFile()
{
    ZqLogPlatform platform;
    platform.bundleIdentifier = AppIdentity::kApplicationId;
    platform.processName = QStringLiteral("papyrant");
    platform.infoDictionary.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("papyrant"));
    platform.userLogsFolder = zqUserStateFolder();
    platform.groupContainer = zqUserStateFolder() + QStringLiteral("/papyrant");
    platform.boolDefault = [](const QString& key) { return UserDefaults::standard().boolForKey(key); };
    // Standard output carries the answers of the commands; the notices about the log folder
    // belong to the log on the screen, when one is asked for.
    platform.notices = screenLogLevel() ? stderr : nullptr;
    ZqLog::setPlatform(std::move(platform));
    ZqLog::resetSharedObject();
    showLogOnScreen(*ZqLog::sharedObject());
}
