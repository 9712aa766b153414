#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <exception>

// An exception raised by a platform layer (the script engine's bridge, for instance): a name, a
// reason and further information. ZqExceptionBridge turns it into an error value.
class PlatformException : public std::exception
{
public:
    PlatformException(QString name, QString reason, QVariantMap userInfo = {})
        : m_name(std::move(name)),
          m_reason(std::move(reason)),
          m_userInfo(std::move(userInfo)),
          m_what((m_name + QStringLiteral(": ") + m_reason).toUtf8())
    {
    }

    QString name() const { return m_name; }
    QString reason() const { return m_reason; }
    QVariantMap userInfo() const { return m_userInfo; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_name;
    QString m_reason;
    QVariantMap m_userInfo;
    QByteArray m_what;
};
