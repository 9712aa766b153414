#include "app/ApplicationBus.h"

#include "app/AppIdentity.h"
#include "app/BusRequests.h"

#include "foundation/MuraLogger.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>

#include <unistd.h>

namespace {

// Values of a{sv} and av arrive wrapped; they are unwrapped once.
QVariant plain(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

const QString kNoWindows =
    QStringLiteral("Papyrant is answering a command without a window; start it again once that has ended");

} // namespace

ApplicationBus::ApplicationBus(BusRequests& requests, QObject* parent) : QObject(parent), m_requests(requests)
{
    new ApplicationAdaptor(*this);
    new ScriptingAdaptor(*this);
}

bool ApplicationBus::sameUser(std::optional<uint> callerUid, uid_t ownUid)
{
    return callerUid && *callerUid == ownUid;
}

bool ApplicationBus::registerOnSessionBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        MuraLogger::warning(QStringLiteral("#open No session bus: requests from outside reach no running instance"));
        return true; // the program runs on its own
    }
    if (!bus.registerObject(AppIdentity::kObjectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    const auto reply =
        bus.interface()->registerService(AppIdentity::kApplicationId, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    bus.unregisterObject(AppIdentity::kObjectPath);
    return false;
}

bool ApplicationBus::callerAllowed()
{
    if (!calledFromDBus())
        return true;
    const auto uid = connection().interface()->serviceUid(message().service());
    if (sameUser(uid.isValid() ? std::optional<uint>(uid.value()) : std::nullopt, getuid()))
        return true;
    MuraLogger::warning(QStringLiteral("#open Refused a request of another user (uid ")
                        + (uid.isValid() ? QString::number(uid.value()) : QStringLiteral("unknown"))
                        + QLatin1Char(')'));
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Requests are taken from this user only"));
    return false;
}

void ApplicationBus::replyError(const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(QStringLiteral("de.quenby.Papyrant.Error.Failed"), message);
}

std::function<void(const ScriptCommandResult&)> ApplicationBus::answerLater(std::shared_ptr<ScriptCommandResult> direct)
{
    if (!calledFromDBus())
        return [direct](const ScriptCommandResult& result) { *direct = result; };
    setDelayedReply(true);
    return [connection = connection(), call = message()](const ScriptCommandResult& result) {
        connection.send(result.ok
                            ? call.createReply(result.text)
                            : call.createErrorReply(QStringLiteral("de.quenby.Papyrant.Error.Failed"), result.text));
    };
}

ApplicationAdaptor::ApplicationAdaptor(ApplicationBus& bus) : QDBusAbstractAdaptor(&bus), m_bus(bus)
{
}

void ApplicationAdaptor::Activate(const QVariantMap& /*platformData*/)
{
    if (m_bus.callerAllowed() && !m_bus.requests().activate())
        m_bus.replyError(kNoWindows);
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& /*platformData*/)
{
    if (!m_bus.callerAllowed())
        return;
    QList<QUrl> urls;
    for (const QString& text : uris) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls << url;
        else
            MuraLogger::warning(QStringLiteral("#open Refused an item that is no URI: ") + text.left(200));
    }
    if (!m_bus.requests().open(urls))
        m_bus.replyError(kNoWindows);
}

void ApplicationAdaptor::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                        const QVariantMap& /*platformData*/)
{
    if (!m_bus.callerAllowed())
        return;
    QVariantList values;
    for (const QVariant& value : parameter)
        values << plain(value);
    if (!m_bus.requests().activateAction(actionName, values))
        m_bus.replyError(QStringLiteral("Unknown action ") + actionName);
}

ScriptingAdaptor::ScriptingAdaptor(ApplicationBus& bus) : QDBusAbstractAdaptor(&bus), m_bus(bus)
{
}

QString ScriptingAdaptor::Import(const QString& payload, const QString& type)
{
    if (!m_bus.callerAllowed())
        return {};
    auto direct = std::make_shared<ScriptCommandResult>();
    m_bus.requests().importCommand({{QString(), payload}, {QStringLiteral("type"), type}}, m_bus.answerLater(direct));
    return direct->text;
}

QString ScriptingAdaptor::Export(const QString& entity, const QVariantMap& options)
{
    if (!m_bus.callerAllowed())
        return {};
    QVariantMap arguments;
    for (auto it = options.constBegin(); it != options.constEnd(); ++it)
        arguments.insert(it.key(), plain(it.value()));
    arguments.insert(QString(), entity);
    const ScriptCommandResult result = m_bus.requests().exportCommand(arguments);
    if (!result.ok)
        m_bus.replyError(result.text);
    return result.text;
}
