#include "foundation/MuraLog.h"

#include "foundation/LogFilter.h"

#include "foundation/ZqLog.h"

#include <QFileInfo>

#include <map>
#include <mutex>

struct MuraLog::Private
{
    std::mutex mutex;
    std::map<int, Handler> handlers;
    int nextHandlerId = 1;
};

MuraLog::MuraLog() : d(std::make_unique<Private>())
{
}

MuraLog::~MuraLog() = default;

MuraLog& MuraLog::sharedObject()
{
    // Never destroyed: threads may still log while static destructors run.
    static MuraLog* instance = new MuraLog();
    return *instance;
}

void MuraLog::logLevel(int level, const char* file, const char* function, int line, const QString& context,
                       const QString& message) noexcept
{
    try {
        Entry entry;
        entry.level = level;
        entry.file = QString::fromUtf8(file ? file : "");
        entry.function = QString::fromUtf8(function ? function : "");
        entry.line = line;
        entry.context = context;
        entry.message = message;

        // The one writer of the log files and the screen; it applies its level itself.
        if (!LogFilter::isExcluded(message))
            ZqLog::sharedObject()->log(ZqLogFlag(static_cast<std::uint8_t>(level)), entry.file, entry.function, line,
                                       context.isEmpty() ? std::nullopt : std::optional<QString>(context), message);
        std::lock_guard lock(d->mutex);
        for (const auto& [id, handler] : d->handlers)
            handler(entry);
    } catch (...) {
        // A logger must never take the program down.
    }
}

void MuraLog::logFatal(const std::exception* exception, const char* file, const char* function, int line,
                       const QString& context) noexcept
{
    const QString what = exception ? QString::fromUtf8(exception->what()) : QStringLiteral("unknown exception");
    logLevel(Error, file, function, line, context, QStringLiteral("Fatal: ") + what);
}

int MuraLog::addHandler(Handler handler)
{
    std::lock_guard lock(d->mutex);
    const int id = d->nextHandlerId++;
    d->handlers.emplace(id, std::move(handler));
    return id;
}

void MuraLog::removeHandler(int handlerId)
{
    std::lock_guard lock(d->mutex);
    d->handlers.erase(handlerId);
}

bool MuraLog::setLogFile(const QString& path)
{
    ZqLog::setLogFolderPath(QFileInfo(path).path());
    ZqLog::reinitSharedObject();
    return ZqLog::sharedObject()->currentLogFilePath().has_value();
}

QString MuraLog::logFile() const
{
    return ZqLog::sharedObject()->currentLogFilePath().value_or(QString());
}
