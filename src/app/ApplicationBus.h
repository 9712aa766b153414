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
    ~ApplicationBus() override;

    // The error of a call that reached an instance on its way out: the caller waits for it to go
    // and starts again (as the first instance, or handing over to the one that came meanwhile).
    static inline const QString kEndingError = QStringLiteral("de.quenby.Papyrant.Error.Ending");
    // The error of a request for a window that reached an instance answering a command without
    // one: the caller waits for it to end, as above, and says why it waits.
    static inline const QString kBusyError = QStringLiteral("de.quenby.Papyrant.Error.Busy");

    // Registers the object and then the application's name; false when another instance owns the
    // name, and then nothing stays registered. Without a session bus the program runs on its own
    // (true).
    bool registerOnSessionBus();
    // Gives up the name and only then takes the object away, so that a start never finds the name
    // without its object. Nothing is served afterwards. Safe to call more than once.
    void leaveSessionBus();
    // From now on every call is answered with kEndingError (the instance has begun to end; what
    // it could still start would be cut off).
    void refuseCalls() { m_ending = true; }
    bool ending() const { return m_ending; }
    void replyEnding(const QString& message);
    void replyBusy();

    // True when the call comes from this user; otherwise the call gets an access-denied error.
    bool callerAllowed();
    // True when the call is to be handed on: it comes from this user and the instance is not
    // ending (otherwise it has got its error reply).
    bool serves();
    BusRequests& requests() { return m_requests; }
    void replyError(const QString& message);
    // The answer to the call being handled, sent as its reply whenever it comes (an error reply
    // for a failure). Outside a D-Bus call an answer given at once is kept in `direct`.
    std::function<void(const ScriptCommandResult&)> answerLater(std::shared_ptr<ScriptCommandResult> direct);

    // A caller is served when the bus names its uid and that is this process's uid.
    static bool sameUser(std::optional<uint> callerUid, uid_t ownUid);

private:
    BusRequests& m_requests;
    bool m_registered = false;
    bool m_ending = false;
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
    // The package path of the library that Import and Export work on ("" when none is open).
    QString LibraryPath();

private:
    ApplicationBus& m_bus;
};
