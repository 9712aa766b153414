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

} // namespace

ApplicationBus::ApplicationBus(BusRequests& requests, QObject* parent) : QObject(parent), m_requests(requests)
{
    new ApplicationAdaptor(*this);
    new ScriptingAdaptor(*this);
}

ApplicationBus::~ApplicationBus()
{
    leaveSessionBus();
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
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return true;
    }
    bus.unregisterObject(AppIdentity::kObjectPath);
    return false;
}

void ApplicationBus::leaveSessionBus()
{
    m_ending = true;
    if (!m_registered)
        return;
    m_registered = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The release is a call of its own: once it is answered, the bus routes no new call here.
    // Calls that came before it find no object and get an error that sends their caller back to
    // the start.
    bus.interface()->unregisterService(AppIdentity::kApplicationId);
    bus.unregisterObject(AppIdentity::kObjectPath);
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

bool ApplicationBus::serves()
{
    if (!callerAllowed())
        return false;
    if (m_ending) {
        replyEnding(QStringLiteral("Papyrant is ending"));
        return false;
    }
    return true;
}

void ApplicationBus::replyError(const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(QStringLiteral("de.quenby.Papyrant.Error.Failed"), message);
}

void ApplicationBus::replyEnding(const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(kEndingError, message);
}

void ApplicationBus::replyBusy()
{
    if (calledFromDBus())
        sendErrorReply(kBusyError, QStringLiteral("Papyrant is answering a command without a window"));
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
    if (m_bus.serves() && !m_bus.requests().activate())
        m_bus.replyBusy(); // a window start waits for the command to end
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& /*platformData*/)
{
    if (!m_bus.serves())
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
        m_bus.replyBusy();
}

void ApplicationAdaptor::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                        const QVariantMap& /*platformData*/)
{
    if (!m_bus.serves())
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
    if (!m_bus.serves())
        return {};
    auto direct = std::make_shared<ScriptCommandResult>();
    m_bus.requests().importCommand({{QString(), payload}, {QStringLiteral("type"), type}}, m_bus.answerLater(direct));
    return direct->text;
}

QString ScriptingAdaptor::Export(const QString& entity, const QVariantMap& options)
{
    if (!m_bus.serves())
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

QString ScriptingAdaptor::LibraryPath()
{
    if (!m_bus.serves())
        return {};
    return m_bus.requests().commandLibraryPath();
}
