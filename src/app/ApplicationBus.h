#pragma once

#include "app/ScriptCommandResult.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class BusRequests;

// The running instance on the session bus: the desktop's org.freedesktop.Application interface
// (Activate, Open, ActivateAction) and the program's own scripting interface (Import, Export),
// both at one object. Every call is checked: a caller of another user is refused.
class ApplicationBus : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    explicit ApplicationBus(BusRequests& requests, QObject* parent = nullptr);

    // Registers the object and then the application's name; false when another instance owns the
    // name (or there is no session bus), and then nothing stays registered.
    bool registerOnSessionBus();

    // True when the call comes from this user; otherwise the call gets an access-denied error.
    bool callerAllowed();
    BusRequests& requests() { return m_requests; }
    void replyError(const QString& message);
    // The answer to the call being handled, sent as its reply whenever it comes (an error reply
    // for a failure). Outside a D-Bus call an answer given at once is kept in `direct`.
    std::function<void(const ScriptCommandResult&)> answerLater(std::shared_ptr<ScriptCommandResult> direct);

    // A caller is served when the bus names its uid and that is this process's uid.
    static bool sameUser(std::optional<uint> callerUid, uid_t ownUid);

private:
    BusRequests& m_requests;
};

// org.freedesktop.Application
class ApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(ApplicationBus& bus);

public slots:
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData);

private:
    ApplicationBus& m_bus;
};

// de.quenby.Papyrant.Scripting
class ScriptingAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.quenby.Papyrant.Scripting")
public:
    explicit ScriptingAdaptor(ApplicationBus& bus);

public slots:
    QString Import(const QString& payload, const QString& type);
    QString Export(const QString& entity, const QVariantMap& options);

private:
    ApplicationBus& m_bus;
};
