#include "window/DocumentSharing.h"

#include "kit/NamedImage.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/DesktopEntry.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

QIcon iconNamed(const QString& name)
{
    QIcon icon = namedImage(name);
    if (icon.isNull()) {
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        icon = QIcon(empty);
    }
    return icon;
}

// Programs of this application are never offered: the documents are already here.
bool isOwnProgram(const DesktopEntry& entry)
{
    return entry.id.startsWith(QLatin1String("de.quenby.Papyrant"));
}

} // namespace

QList<QUrl> DocumentSharing::shareFiles(const QList<DocumentSchema*>& documents, const QYTabrinoLibrary& library)
{
    QList<QUrl> files;
    for (DocumentSchema* doc : documents)
        if (doc)
            if (const auto path = library.zqAssetOpenInFinder(*doc))
                files << QUrl::fromLocalFile(*path);
    return files;
}

QMenu* DocumentSharing::makeMenu(const QList<QUrl>& files, const OwnCommands& commands, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    struct Own
    {
        const char* title;
        const char* icon;
        std::function<void()> run;
    } const own[] = {
        {"Export...", "document-export", commands.exportDocuments},
        {"Report...", "x-office-document", commands.report},
        {"Print Documents...", "document-print", commands.printDocuments},
        {"Print Documents Formatted...", "document-print", commands.printFormatted},
    };
    for (const Own& o : own) {
        QAction* action = menu->addAction(iconNamed(QString::fromLatin1(o.icon)), lc(QString::fromLatin1(o.title)));
        action->setEnabled(bool(o.run));
        // Later, on the main loop, once the menu has closed; not at all when the list has gone.
        QObject::connect(action, &QAction::triggered, menu, [run = o.run, guard = QPointer<QWidget>(parent)] {
            QTimer::singleShot(0, guard.data(), [run, guard] {
                if (guard && run)
                    run();
            });
        });
    }
    menu->addSeparator();
    menu->addAction(iconNamed(QStringLiteral("mail-send")), lc(QStringLiteral("share.email")),
                    [files] { (void)sendByEmail(files); });
    QMenu* programs = menu->addMenu(iconNamed(QStringLiteral("document-open")), lc(QStringLiteral("share.openWith")));
    for (const DesktopEntry& entry : programsForFiles())
        programs->addAction(entry.name, [entry, files] { (void)openWith(entry, files); });
    programs->setEnabled(!programs->isEmpty());
    menu->addAction(iconNamed(QStringLiteral("edit-copy")), lc(QStringLiteral("share.copy")),
                    [files] { copyToClipboard(files); });
    return menu;
}

QStringList DocumentSharing::emailArguments(const QList<QUrl>& files)
{
    QStringList arguments;
    for (const QUrl& file : files)
        arguments << QStringLiteral("--attach") << file.toLocalFile();
    return arguments;
}

bool DocumentSharing::sendByEmail(const QList<QUrl>& files)
{
    // An argument list, never a shell line: the names come from the documents.
    const bool started = QProcess::startDetached(QStringLiteral("xdg-email"), emailArguments(files));
    if (!started)
        MuraLogger::warning(QStringLiteral("#win xdg-email could not be started"));
    return started;
}

QList<DesktopEntry> DocumentSharing::programsForFiles()
{
    QList<DesktopEntry> programs;
    for (const DesktopEntry& entry : DesktopEntry::forMimeType(QStringLiteral("application/pdf")))
        if (!entry.hidden && !isOwnProgram(entry))
            programs << entry;
    return programs;
}

bool DocumentSharing::openWith(const DesktopEntry& program, const QList<QUrl>& files)
{
    bool started = false;
    for (const QStringList& command : program.commandsFor(files))
        started = !command.isEmpty() && QProcess::startDetached(command.first(), command.mid(1));
    if (!started)
        MuraLogger::warning(QStringLiteral("#win ") + program.id + QStringLiteral(" could not be started"));
    return started;
}

void DocumentSharing::copyToClipboard(const QList<QUrl>& files)
{
    auto* data = new QMimeData;
    data->setUrls(files);
    QByteArray gnome = "copy";
    for (const QUrl& file : files)
        gnome += '\n' + file.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QGuiApplication::clipboard()->setMimeData(data);
}
