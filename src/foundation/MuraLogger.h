#pragma once

#include "foundation/MuraLog.h"

#include <QDebug>
#include <QString>

#include <source_location>

// The logging facade: one instance, call-site information taken at compile time.
// Messages begin with topic tags ("#lib", "#sync") as the callers choose them.
class MuraLogger
{
public:
    static MuraLogger& shared();

    void log(int level, const QString& message, const char* file, const char* function, int line) const;

    static void error(const QString& message, std::source_location loc = std::source_location::current());
    static void warning(const QString& message, std::source_location loc = std::source_location::current());
    static void info(const QString& message, std::source_location loc = std::source_location::current());
    static void debug(const QString& message, std::source_location loc = std::source_location::current());
    static void verbose(const QString& message, std::source_location loc = std::source_location::current());

    QString context() const { return m_context; }

private:
    MuraLogger() = default;
    QString m_context; // always empty: entries of the facade carry no context
};

// Logs one value at debug level as "••• ? = <value>".
template <typename T>
void XLog(const T& value, std::source_location loc = std::source_location::current())
{
    QString text;
    QDebug(&text).noquote().nospace() << value;
    MuraLogger::shared().log(MuraLog::Debug, QStringLiteral("••• ? = ") + text, loc.file_name(), loc.function_name(),
                             static_cast<int>(loc.line()));
}

// A non-fatal assertion: logs "Assertion failed: <message>" at error level and goes on.
// The message is only evaluated when the condition fails.
#define XLogAssert(condition, message)                                                                                 \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            MuraLogger::shared().log(MuraLog::Error, QStringLiteral("Assertion failed: ") + (message), __FILE__,       \
                                     "XLogAssert(_:_:file:line:)", __LINE__);                                          \
    } while (false)
