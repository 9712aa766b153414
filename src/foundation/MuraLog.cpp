#include "foundation/MuraLog.h"

#include "foundation/LogFilter.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <QFileInfo>

#include <map>
#include <mutex>

struct MuraLog::Private
{
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    std::map<int, Handler> handlers;
    int nextHandlerId = 1;
    QString logFile;
};

namespace {

spdlog::level::level_enum spdLevel(int level)
{
    switch (level) {
    case MuraLog::Error: return spdlog::level::err;
    case MuraLog::Warning: return spdlog::level::warn;
    case MuraLog::Info: return spdlog::level::info;
    case MuraLog::Debug: return spdlog::level::debug;
    default: return spdlog::level::trace;
    }
}

spdlog::level::level_enum consoleLevel()
{
    // The console stays quiet unless asked; the log file keeps everything from info up.
    const QByteArray env = qgetenv("PAPYRANT_LOG_LEVEL");
    if (env == "debug")
        return spdlog::level::debug;
    if (env == "verbose")
        return spdlog::level::trace;
    if (env == "info")
        return spdlog::level::info;
    if (env == "off")
        return spdlog::level::off;
    return spdlog::level::warn;
}

} // namespace

MuraLog::MuraLog() : d(std::make_unique<Private>())
{
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(consoleLevel());
    d->logger = std::make_shared<spdlog::logger>("papyrant", console);
    d->logger->set_level(spdlog::level::trace);
    d->logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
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

        const bool written = !LogFilter::isExcluded(message);
        std::lock_guard lock(d->mutex);
        if (written)
            d->logger->log(spdLevel(level), "{} ({}:{})", message.toStdString(),
                           QFileInfo(entry.file).fileName().toStdString(), line);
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
    try {
        auto fileSink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.toStdString(), 5 * 1024 * 1024, 3);
        fileSink->set_level(spdlog::level::info);
        std::lock_guard lock(d->mutex);
        auto& sinks = d->logger->sinks();
        if (sinks.size() > 1)
            sinks.resize(1);
        sinks.push_back(fileSink);
        // Every line reaches the file at once, so the log shown while running (and the one left
        // after a crash) holds the last lines.
        d->logger->flush_on(spdlog::level::info);
        d->logFile = path;
        return true;
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
}

QString MuraLog::logFile() const
{
    std::lock_guard lock(d->mutex);
    return d->logFile;
}
