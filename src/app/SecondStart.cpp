#include "app/SecondStart.h"

#include "app/AppIdentity.h"
#include "app/CommandLine.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTextStream>

#include <cstdio>

namespace {

// An export of a large library takes a while; an import answers once its document is read (text
// recognition, a download).
constexpr int kCallTimeoutMs = 120'000;
constexpr int kImportTimeoutMs = 600'000;

QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments,
                  int timeoutMs = kCallTimeoutMs)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(AppIdentity::kApplicationId, AppIdentity::kObjectPath, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
}

} // namespace

int SecondStart::forward(const CommandLine& commandLine)
{
    QDBusMessage reply;
    if (commandLine.exportArguments) {
        QVariantMap options = *commandLine.exportArguments;
        const QString entity = options.take(QString()).toString();
        QVariantMap wrapped;
        for (auto it = options.constBegin(); it != options.constEnd(); ++it)
            wrapped.insert(it.key(), it.value());
        reply = call(AppIdentity::kScriptingInterface, QStringLiteral("Export"), {entity, wrapped});
    } else if (commandLine.importArguments) {
        reply = call(
            AppIdentity::kScriptingInterface, QStringLiteral("Import"),
            {commandLine.importArguments->value(QString()), commandLine.importArguments->value(QStringLiteral("type"))},
            kImportTimeoutMs);
    } else if (!commandLine.items.isEmpty() || !commandLine.library.isEmpty()) {
        QStringList uris;
        if (!commandLine.library.isEmpty())
            uris << QUrl::fromLocalFile(commandLine.library).toString(QUrl::FullyEncoded);
        for (const QUrl& url : commandLine.items)
            uris << url.toString(QUrl::FullyEncoded);
        reply = call(AppIdentity::kApplicationInterface, QStringLiteral("Open"), {uris, QVariantMap()});
    } else {
        reply = call(AppIdentity::kApplicationInterface, QStringLiteral("Activate"), {QVariantMap()});
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        QTextStream(stderr) << reply.errorMessage() << Qt::endl;
        return 1;
    }
    if (!reply.arguments().isEmpty() && reply.arguments().first().metaType().id() == QMetaType::QString)
        QTextStream(stdout) << reply.arguments().first().toString() << Qt::endl;
    return 0;
}
