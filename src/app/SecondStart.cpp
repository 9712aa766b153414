#include "app/SecondStart.h"

#include "app/AppIdentity.h"
#include "app/ApplicationBus.h"
#include "app/CommandLine.h"

#include "foundation/Localization.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// An export of a large library takes a while; an import answers once its document is read (text
// recognition, a download).
constexpr int kCallTimeoutMs = 120'000;
constexpr int kImportTimeoutMs = 600'000;
// How long a start waits for an instance on its way out: a command without a window may run an
// import to its end first.
constexpr int kOwnerGoneTimeoutMs = kImportTimeoutMs;
// Each round needs an instance that ended meanwhile; more rounds than this mean something else.
constexpr int kMaxRounds = 20;

QDBusMessage call(const QString& owner, const QString& interface, const QString& method, const QVariantList& arguments,
                  int timeoutMs = kCallTimeoutMs)
{
    QDBusMessage message = QDBusMessage::createMethodCall(owner, AppIdentity::kObjectPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
}

QString currentOwner()
{
    const auto reply = QDBusConnection::sessionBus().interface()->serviceOwner(AppIdentity::kApplicationId);
    return reply.isValid() ? reply.value() : QString();
}

QDBusMessage send(const QString& owner, const CommandLine& commandLine)
{
    if (commandLine.exportArguments) {
        QVariantMap options = *commandLine.exportArguments;
        const QString entity = options.take(QString()).toString();
        return call(owner, AppIdentity::kScriptingInterface, QStringLiteral("Export"), {entity, options});
    }
    if (commandLine.importArguments)
        return call(
            owner, AppIdentity::kScriptingInterface, QStringLiteral("Import"),
            {commandLine.importArguments->value(QString()), commandLine.importArguments->value(QStringLiteral("type"))},
            kImportTimeoutMs);
    if (!commandLine.items.isEmpty() || !commandLine.library.isEmpty()) {
        QStringList uris;
        if (!commandLine.library.isEmpty())
            uris << QUrl::fromLocalFile(commandLine.library).toString(QUrl::FullyEncoded);
        for (const QUrl& url : commandLine.items)
            uris << url.toString(QUrl::FullyEncoded);
        return call(owner, AppIdentity::kApplicationInterface, QStringLiteral("Open"), {uris, QVariantMap()});
    }
    return call(owner, AppIdentity::kApplicationInterface, QStringLiteral("Activate"), {QVariantMap()});
}

// True for the errors of an owner that was going while it was asked: its object was already
// gone, it had left the bus, or it said so itself.
bool ownerWasGoing(const QDBusMessage& reply, const QString& owner)
{
    const QString name = reply.errorName();
    if (name == ApplicationBus::kEndingError || name == ApplicationBus::kBusyError
        || name == QDBusError::errorString(QDBusError::UnknownObject)
        || name == QDBusError::errorString(QDBusError::ServiceUnknown)
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return true;
    // No answer: the owner left the bus with the call unanswered (not a slow answer: then it is
    // still there).
    return (name == QDBusError::errorString(QDBusError::NoReply)
            || name == QDBusError::errorString(QDBusError::Disconnected))
           && currentOwner() != owner;
}

// Two paths of one package, links and "." resolved where it exists.
bool sameFile(const QString& a, const QString& b)
{
    const auto canonical = [](const QString& path) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
    };
    return canonical(a) == canonical(b);
}

} // namespace

SecondStart::Handover SecondStart::forward(const CommandLine& commandLine)
{
    Handover handover;
    handover.owner = currentOwner();
    if (handover.owner.isEmpty()) {
        handover.startAgain = true; // gone between the registration and now
        return handover;
    }
    // A command answers from the instance's library: one asked for by name must be that one.
    if (commandLine.hasCommand() && !commandLine.library.isEmpty()) {
        const QDBusMessage open =
            call(handover.owner, AppIdentity::kScriptingInterface, QStringLiteral("LibraryPath"), {});
        if (open.type() != QDBusMessage::ErrorMessage && !open.arguments().isEmpty()
            && !sameFile(open.arguments().first().toString(), commandLine.library)) {
            QTextStream(stderr) << lc(QStringLiteral("cli.otherLibrary"))
                                       .replace(QStringLiteral("%@"), open.arguments().first().toString())
                                << Qt::endl;
            handover.exitStatus = 1;
            return handover;
        }
        if (open.type() == QDBusMessage::ErrorMessage && ownerWasGoing(open, handover.owner)) {
            handover.startAgain = true;
            return handover;
        }
    }
    const QDBusMessage reply = send(handover.owner, commandLine);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (ownerWasGoing(reply, handover.owner)) {
            handover.startAgain = true;
            if (reply.errorName() == ApplicationBus::kBusyError)
                handover.waitReason = reply.errorMessage();
            return handover;
        }
        QTextStream(stderr) << reply.errorMessage() << Qt::endl;
        handover.exitStatus = 1;
        return handover;
    }
    if (!reply.arguments().isEmpty() && reply.arguments().first().metaType().id() == QMetaType::QString)
        QTextStream(stdout) << reply.arguments().first().toString() << Qt::endl;
    return handover;
}

bool SecondStart::waitUntilGone(const QString& owner, int timeoutMs)
{
    QDBusServiceWatcher watcher(AppIdentity::kApplicationId, QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForOwnerChange);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &loop,
                     [&](const QString&, const QString&, const QString& newOwner) {
                         if (newOwner != owner)
                             loop.quit();
                     });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    // Asked once the watcher is in place, so that a change between the two is not missed.
    if (currentOwner() != owner)
        return true;
    limit.start(timeoutMs);
    return loop.exec() == 0;
}

std::optional<int> SecondStart::registerOrHandOver(ApplicationBus& bus, const CommandLine& commandLine)
{
    QString lastReason;
    for (int round = 0; round < kMaxRounds; ++round) {
        if (bus.registerOnSessionBus())
            return std::nullopt;
        const Handover handover = forward(commandLine);
        if (!handover.startAgain)
            return handover.exitStatus;
        if (!handover.waitReason.isEmpty() && handover.waitReason != lastReason)
            QTextStream(stderr) << handover.waitReason << QStringLiteral("; this start waits until it has ended")
                                << Qt::endl;
        lastReason = handover.waitReason;
        if (!handover.owner.isEmpty() && !waitUntilGone(handover.owner, kOwnerGoneTimeoutMs)) {
            QTextStream(stderr) << QStringLiteral("The running Papyrant neither answered nor ended") << Qt::endl;
            return 1;
        }
    }
    QTextStream(stderr) << QStringLiteral("Papyrant was started and ended again too often while this start waited")
                        << Qt::endl;
    return 1;
}
