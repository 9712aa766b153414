#include "foundation/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024)
        return std::nullopt;
    DesktopEntry entry;
    entry.id = QFileInfo(path).fileName();
    if (entry.id.endsWith(QLatin1String(".desktop")))
        entry.id.chop(8);
    const QString language = QLocale().name().section(QLatin1Char('_'), 0, 0);
    bool inEntry = false;
    QString localName;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QStringLiteral("Name[%1]").arg(language))
            localName = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if ((key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden"))
                 && value == QLatin1String("true"))
            entry.hidden = true;
    }
    if (!localName.isEmpty())
        entry.name = localName;
    if (entry.exec.isEmpty())
        return std::nullopt;
    return entry;
}

QList<DesktopEntry> DesktopEntry::forMimeType(const QString& mimeType)
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    const QString prefix = mimeType + QLatin1Char('=');
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
        if (!cache.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : cache.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.startsWith(prefix))
                continue;
            for (const QString& file : line.mid(prefix.size()).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (seen.contains(file))
                    continue;
                seen.insert(file);
                const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, file);
                if (auto entry = path.isEmpty() ? std::nullopt : read(path))
                    entries << *entry;
            }
        }
    }
    return entries;
}

QList<QStringList> DesktopEntry::commandsFor(const QList<QUrl>& locations) const
{
    const QStringList words = QProcess::splitCommand(exec);
    if (words.isEmpty())
        return {};
    const auto expand = [&](const QList<QUrl>& given) {
        QStringList command;
        for (const QString& word : words) {
            if (word == QLatin1String("%U") || word == QLatin1String("%u")) {
                for (const QUrl& location : given)
                    command << (location.isLocalFile() ? location.toLocalFile() : location.toString());
            } else if (word == QLatin1String("%F") || word == QLatin1String("%f")) {
                for (const QUrl& location : given)
                    if (location.isLocalFile())
                        command << location.toLocalFile();
            } else if (!(word.size() == 2 && word.startsWith(QLatin1Char('%')))) {
                command << QString(word).replace(QStringLiteral("%%"), QStringLiteral("%"));
            }
        }
        return command;
    };
    const bool takesList = words.contains(QStringLiteral("%U")) || words.contains(QStringLiteral("%F"));
    if (takesList || locations.size() <= 1)
        return {expand(locations)};
    QList<QStringList> commands;
    for (const QUrl& location : locations)
        commands << expand({location});
    return commands;
}
