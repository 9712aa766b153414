/*
 * Turns an image name into an icon, asking the program's resources first and the icon theme
 * second. Both public functions share that path and the name table; they differ in whether the
 * theme's plain or "-symbolic" icon is tried first. The first lookup that reaches the theme also
 * adjusts QIcon's theme settings, which hold for the whole process.
 */
#include "kit/NamedImage.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace {

// The freedesktop icons that stand for the program's own image names.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Action"), QStringLiteral("emblem-system")},
        {QStringLiteral("HomeTemplate"), QStringLiteral("go-home")},
        {QStringLiteral("UnconfirmedTemplate"), QStringLiteral("mail-unread")},
        {QStringLiteral("UnpaidTemplate"), QStringLiteral("emblem-important")},
        {QStringLiteral("StarMarkTemplate"), QStringLiteral("starred")},
        {QStringLiteral("EmptyTemplate"), QStringLiteral("x-office-document")},
        {QStringLiteral("RecentTemplate"), QStringLiteral("document-open-recent")},
        {QStringLiteral("TrashTemplate"), QStringLiteral("user-trash")},
        {QStringLiteral("FolderTemplate"), QStringLiteral("folder")},
        {QStringLiteral("ProviderTemplate"), QStringLiteral("avatar-default")},
        {QStringLiteral("no-provider"), QStringLiteral("avatar-default")},
        {QStringLiteral("CategoryTemplate"), QStringLiteral("folder-documents")},
        {QStringLiteral("no-category"), QStringLiteral("folder-documents")},
        {QStringLiteral("TagTemplate"), QStringLiteral("bookmark-new")},
        {QStringLiteral("Files"), QStringLiteral("folder-documents")},
        {QStringLiteral("Mail"), QStringLiteral("mail-unread")},
        {QStringLiteral("Folder"), QStringLiteral("folder")},
        {QStringLiteral("no-tags"), QStringLiteral("bookmark-new")},
    };
    return names;
}

// Tries two names and returns the first icon found: for "folder" that is "folder", then
// "folder-symbolic", or the other way round when `symbolicFirst`. The result is null when the
// theme has neither.
QIcon fromTheme(const QString& name, bool symbolicFirst = false)
{
    // A session without a desktop's icon theme (a bare X server) still finds the common theme.
    static const bool fallback = [] {
        // "hicolor" is what Qt names when the desktop names none: the base that themes inherit
        // from, not a theme of its own.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor") {
            // Without a platform theme Qt looks in its resources only: the system's icon folders too.
            QStringList paths = QIcon::themeSearchPaths();
            // Folders are appended, so the paths Qt already had are still searched first, and the
            // check keeps a folder from being listed twice.
            for (const QString& folder : QStandardPaths::locateAll(
                     QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
                if (!paths.contains(folder))
                    paths.append(folder);
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        }
        // The fallback theme is asked for icons that the current theme lacks. One that the desktop
        // has named itself is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // The value means nothing: a static initialiser runs once, so later calls skip the whole
        // setup.
        return true;
    }();
    Q_UNUSED(fallback);
    const QString symbolic = name + QStringLiteral("-symbolic");
    QIcon icon = QIcon::fromTheme(symbolicFirst ? symbolic : name);
    if (icon.isNull())
        icon = QIcon::fromTheme(symbolicFirst ? name : symbolic);
    return icon;
}

QIcon resourceImage(const QString& name)
{
    // The empty suffix comes last, for names that carry their own extension: "a.png" is tried as
    // "a.png.svg", "a.png.png" and then "a.png".
    for (const char* suffix : {".svg", ".png", ""}) {
        const QString path = QStringLiteral(":/images/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QIcon(path);
    }
    return {};
}

} // namespace

QIcon namedImage(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (QIcon icon = resourceImage(name); !icon.isNull())
        return icon;
    // A name that is not in the table is used as a theme name itself: "TrashTemplate" becomes
    // "user-trash", while "edit-copy" stays as it is.
    return fromTheme(themeNames().value(name, name));
}

QIcon templateImage(const QString& name)
{
    if (name.isEmpty())
        return {};
    if (QIcon icon = resourceImage(name); !icon.isNull())
        return icon;
    return fromTheme(themeNames().value(name, name), true);
}
