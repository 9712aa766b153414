#include "share/SharePlatform.h"

#include "foundation/DesktopEntry.h"
#include "foundation/Executor.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::optional<QString> SharePlatform::itemReplacementDirectory()
{
    // Copies of the user's documents: only the user may read them.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/papyrant-share-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return std::nullopt;
    return QFile::decodeName(pattern);
}

void SharePlatform::loadFileRepresentation(const ShareAttachment& attachment, const QString&, Loaded done)
{
    const QUrl location = attachment.location;
    // Answers later, as the file may lie on a slow mount.
    Executor::store().start([location, done] {
        if (location.isLocalFile() && !QFileInfo(location.toLocalFile()).isReadable()) {
            done(std::nullopt,
                 ShareError{QStringLiteral("NSCocoaErrorDomain"), 260,
                            lc(QStringLiteral("The file “%@” couldn’t be opened."))
                                .replace(QStringLiteral("%@"), QFileInfo(location.toLocalFile()).fileName())});
            return;
        }
        done(location, std::nullopt);
    });
}

std::optional<QString> SharePlatform::copyItem(const QString& from, const QString& to)
{
    QFile source(from);
    if (source.copy(to))
        return std::nullopt;
    return source.errorString();
}

std::optional<QString> SharePlatform::ownBundleIdentifier()
{
    return QStringLiteral("de.quenby.Papyrant.ShareExtension");
}

std::optional<QString> SharePlatform::applicationFor(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return std::nullopt;
    const QString entry =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleIdentifier + QStringLiteral(".desktop"));
    if (!entry.isEmpty())
        return entry;
    // Installed without a desktop entry, the program may still be known to the bus.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus
        && (bus->isServiceRegistered(bundleIdentifier).value()
            || bus->activatableServiceNames().value().contains(bundleIdentifier)))
        return bundleIdentifier;
    return std::nullopt;
}

void SharePlatform::open(const QList<QUrl>& locations, const QString& application,
                         std::function<void(const std::optional<QString>& error)> done)
{
    const bool desktopEntry = application.endsWith(QLatin1String(".desktop"));
    const QString id = desktopEntry ? QFileInfo(application).fileName().chopped(8) : application;
    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusConnectionInterface* bus = session.interface();
    const bool onBus =
        bus && (bus->isServiceRegistered(id).value() || bus->activatableServiceNames().value().contains(id));
    if (onBus) {
        // The running program (or the one the bus starts) takes the package.
        QStringList uris;
        for (const QUrl& location : locations)
            uris << location.toString();
        QDBusMessage call = QDBusMessage::createMethodCall(
            id, QLatin1Char('/') + QString(id).replace(QLatin1Char('.'), QLatin1Char('/')),
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
        call << uris << QVariantMap();
        auto* watcher = new QDBusPendingCallWatcher(session.asyncCall(call, 60000), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<> reply = *w;
            w->deleteLater();
            done(reply.isError() ? std::optional(reply.error().message()) : std::nullopt);
        });
        return;
    }
    const auto entry = desktopEntry ? DesktopEntry::read(application) : std::nullopt;
    const QList<QStringList> commands = entry ? entry->commandsFor(locations) : QList<QStringList>();
    std::optional<QString> error;
    if (commands.isEmpty() || commands.first().isEmpty())
        error = QStringLiteral("The application entry %1 names no command").arg(application);
    for (const QStringList& command : commands) {
        if (error)
            break;
        // The program outlives this one: it must not write into this program's output, which may
        // be a pipe that closes when this one ends.
        QProcess started;
        started.setProgram(command.first());
        started.setArguments(command.mid(1));
        started.setStandardInputFile(QProcess::nullDevice());
        started.setStandardOutputFile(QProcess::nullDevice());
        started.setStandardErrorFile(QProcess::nullDevice());
        if (!started.startDetached())
            error = QStringLiteral("%1 could not be started").arg(command.first());
    }
    zqRunOnMainAsync([done, error] { done(error); });
}
