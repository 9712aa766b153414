#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <source_location>

// The error for failures that are only a message (store setup, sync, import, sample libraries).
// Its one kind is `error`, carrying the message text.
class XLogThrowException : public std::exception
{
public:
    enum class Kind { error };

    static XLogThrowException error(const QString& message) { return XLogThrowException(message); }
    // Logs the message at error level, then gives the exception to throw:
    // `throw XLogThrowException::logged(text);`
    static XLogThrowException logged(const QString& message,
                                     std::source_location loc = std::source_location::current());

    Kind kind() const { return Kind::error; }
    QString message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    explicit XLogThrowException(const QString& message) : m_message(message), m_what(message.toUtf8()) {}

    QString m_message;
    QByteArray m_what;
};
