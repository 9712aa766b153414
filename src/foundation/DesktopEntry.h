#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A desktop file's application entry, as far as starting the program with files goes: its name in
// the user's language, its command and whether menus show it.
struct DesktopEntry
{
    QString id; // the file name without ".desktop"
    QString name;
    QString exec;
    bool hidden = false; // NoDisplay or Hidden

    static std::optional<DesktopEntry> read(const QString& path);
    // The desktop's application entries that take files of `mimeType` (its MIME caches), in the
    // caches' order, each once.
    static QList<DesktopEntry> forMimeType(const QString& mimeType);

    // The command lines that open the locations: one for a command that takes a list (%U, %F), one
    // per location for a command that takes one (%u, %f) or none. Empty without a command.
    QList<QStringList> commandsFor(const QList<QUrl>& locations) const;
};
