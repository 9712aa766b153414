#include "app/SupportForm.h"

#include "app/FrameworkServices.h"
#include "app/MuraManager.h"
#include "foundation/XmlPropertyList.h"

#include "foundation/JsonWriter.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Preferences that tell support how the program is set up.
const QStringList kSharedPreferences{
    QStringLiteral("Beta"),
    QStringLiteral("Debug"),
    QStringLiteral("FirstLaunchCheck"),
    QStringLiteral("AppFirstLaunch"),
    QStringLiteral("QYPDFAutoScales"),
    QStringLiteral("QYPDFDisplayMode"),
    QStringLiteral("ReminderActive"),
    QStringLiteral("ReminderEndOf"),
    QStringLiteral("ReminderPeriod"),
    QStringLiteral("ShowUnconfirmed"),
    QStringLiteral("showWindowTitle"),
    QStringLiteral("ScannerShowFileType"),
};

QByteArray readFile(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

SupportForm::Content SupportForm::prepare(const Context& context, bool beta, const QStringList& documentPaths,
                                          const std::function<void(QVariantMap&)>& modifyInfo)
{
    Content content;
    content.subjectTypes =
        context.subjectTypes.isEmpty() ? QStringList{QStringLiteral("Support Request")} : context.subjectTypes;
    content.threadId = context.threadId;
    content.body = context.body;
    if (context.attachLogs || beta)
        content.attachments << logFiles();
    if (context.attachPrefs || beta)
        content.attachments << preferences(UserDefaults::standard());
    if (!documentPaths.isEmpty())
        content.menu << lc(QStringLiteral("Attach Selected Documents"));
    content.menu << lc(QStringLiteral("Attach Library")) << lc(QStringLiteral("Attach Preferences"))
                 << lc(QStringLiteral("Attach Log Files"));
    MuraManager::sharedManager().enrichHelpdeckInfo(content.metadata);
    if (modifyInfo)
        modifyInfo(content.metadata);
    return content;
}

SupportForm::Attachment SupportForm::preferences(UserDefaults& defaults)
{
    QVariantMap values;
    for (const QString& key : kSharedPreferences) {
        const QVariant value = defaults.value(key);
        if (value.isValid())
            values.insert(key, value.toString());
    }
    return {QStringLiteral("Preferences.plist"), XmlPropertyList::serialize(values).value_or(QByteArray())};
}

QList<SupportForm::Attachment> SupportForm::logFiles()
{
    QList<Attachment> result;
    const QStringList paths = QStringList{FrameworkServices::currentLogFile(), FrameworkServices::previousLogFile()}
                              + FrameworkServices::shareLogFiles();
    for (const QString& path : paths)
        if (auto attachment = fileAttachment(path))
            result << *attachment;
    return result;
}

std::optional<SupportForm::Attachment> SupportForm::fileAttachment(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    bool ok = false;
    QByteArray data = readFile(path, &ok);
    if (!ok)
        return std::nullopt;
    return Attachment{QFileInfo(path).fileName(), data};
}

bool SupportForm::runZip(const QString& workingDirectory, const QString& zipPath, const QStringList& relativePaths)
{
    QProcess zip;
    zip.setWorkingDirectory(workingDirectory);
    zip.start(QStringLiteral("/usr/bin/zip"),
              QStringList{QStringLiteral("-q"), QStringLiteral("-r"), zipPath} + relativePaths);
    if (!zip.waitForFinished(120000))
        return false;
    return zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

std::optional<SupportForm::Attachment> SupportForm::libraryLog(const QString& packagePath)
{
    if (packagePath.isEmpty())
        return std::nullopt;
    const auto zipPath = FrameworkServices::privateTempFileNameWithSuffix(QStringLiteral("zip"));
    if (!zipPath)
        return std::nullopt;
    const QFileInfo package(packagePath);
    const QString name = package.fileName();
    if (!runZip(package.absolutePath(), *zipPath,
                {name + QStringLiteral("/transactions"), name + QStringLiteral("/info.json")}))
        return std::nullopt;
    bool ok = false;
    QByteArray data = readFile(*zipPath, &ok);
    if (!ok) {
        MuraLogger::error(QStringLiteral("Error reading file: ") + *zipPath);
        return std::nullopt;
    }
    return Attachment{QStringLiteral("library.zip"), data};
}

std::optional<QString> SupportForm::saveBundle(const Content& content, const QString& subject, const QString& message,
                                               const QString& path)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    const QDir dir(folder.path());
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    QString text = QStringLiteral("Subject: ") + subject + QLatin1Char('\n');
    if (!content.threadId.isEmpty())
        text += QStringLiteral("Thread: ") + content.threadId + QLatin1Char('\n');
    text += QLatin1Char('\n') + message + QLatin1Char('\n');
    if (!write(QStringLiteral("message.txt"), text.toUtf8())
        || !write(QStringLiteral("metadata.json"), jsonPrettyData(content.metadata)))
        return QStringLiteral("could not write the message");
    QStringList names{QStringLiteral("message.txt"), QStringLiteral("metadata.json")};
    if (!content.attachments.isEmpty()) {
        dir.mkdir(QStringLiteral("attachments"));
        for (const Attachment& a : content.attachments) {
            const QString name = QStringLiteral("attachments/") + QFileInfo(a.fileName).fileName();
            if (!write(name, a.data))
                return QStringLiteral("could not write ") + a.fileName;
        }
        names << QStringLiteral("attachments");
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    QFile::remove(target);
    if (!runZip(folder.path(), target, names))
        return QStringLiteral("zip failed");
    return std::nullopt;
}
