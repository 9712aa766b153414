#include "foundation/ZqLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <cstring>
#include <typeinfo>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The type-level state lives until the very end: threads may still log while static destructors run.
struct TypeState
{
    std::mutex lock;
    std::mutex creation; // one shared instance, however many threads ask at once
    std::shared_ptr<ZqLog> shared;
    std::optional<QString> logFolderPath;
    ZqLogPlatform platform;
};

TypeState& state()
{
    static TypeState* instance = new TypeState();
    return *instance;
}

// Seconds between 1970 and 2001, the reference of the start time.
constexpr double kReferenceOffset = 978307200.0;

void writeAll(int fd, const QByteArray& bytes)
{
    if (fd < 0)
        return;
    // One call per line; a failed write must not stop the caller.
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    (void)written;
}

QString isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString processWord(const QString& processName)
{
    const QStringList parts = processName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("App") : parts.first();
}

void printNotice(std::FILE* stream, const QString& text)
{
    if (!stream)
        return;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

bool onMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return ::gettid() == ::getpid();
}

// The images whose frames say nothing about the caller.
const char* const kQuietImages[] = {"libc.so", "libstdc++", "libQt6", "ld-linux", "libgcc_s", "libasan", "libubsan"};

struct Frame
{
    QString image;
    QString text;
};

QList<Frame> callStack()
{
    void* addresses[64];
    const int count = ::backtrace(addresses, 64);
    QList<Frame> frames;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        Frame frame;
        if (::dladdr(addresses[i], &info) && info.dli_fname)
            frame.image = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        const QString symbol = info.dli_sname ? QString::fromLocal8Bit(info.dli_sname)
                                              : QStringLiteral("0x%1").arg(quintptr(addresses[i]), 0, 16);
        frame.text = frame.image + QLatin1Char(' ') + symbol;
        frames << frame;
    }
    return frames;
}

bool runningInExtension(const ZqLogPlatform& p)
{
    if (p.infoDictionary.contains(QStringLiteral("NSExtension")))
        return true;
    if (p.infoDictionary.value(QStringLiteral("CFBundlePackageType")).toString() == QLatin1String("XPC!"))
        return true;
    if (p.bundleIdentifier.isEmpty())
        return false;
    const QStringList parts = p.bundleIdentifier.split(QLatin1Char('.'));
    return parts.size() > 2 && parts.last().toLower().contains(QLatin1String("extension"));
}

} // namespace

ZqLog::ZqLog()
{
    setup();
}

ZqLog::~ZqLog()
{
    QObject::disconnect(m_terminate);
    flush();
    closeFile();
}

void ZqLog::setup()
{
    const ZqLogPlatform p = platform();
    {
        std::lock_guard lock(m_mutex);
        m_startTime = now();
        m_level = ZqLogLevel::info;
        if (p.boolDefault && p.boolDefault(QStringLiteral("LogVerbose")))
            m_level = ZqLogLevel::all;
        if (p.boolDefault && p.boolDefault(QStringLiteral("Debug"))) {
            m_debug = true;
            m_level = ZqLogLevel::all;
        }
    }
    rotateLogFiles();
    // The last lines reach the disk when the program ends normally.
    if (QCoreApplication* app = QCoreApplication::instance())
        m_terminate = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { flush(); });
}

double ZqLog::now()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceOffset;
}

bool ZqLog::debug() const
{
    std::lock_guard lock(m_mutex);
    return m_debug;
}

void ZqLog::setDebug(bool debug)
{
    std::lock_guard lock(m_mutex);
    m_debug = debug;
}

ZqLogLevel ZqLog::level() const
{
    std::lock_guard lock(m_mutex);
    return m_level;
}

void ZqLog::setLevel(ZqLogLevel level)
{
    std::lock_guard lock(m_mutex);
    m_level = level;
}

QList<std::shared_ptr<ZqLogHandler>> ZqLog::logHandler() const
{
    std::lock_guard lock(m_mutex);
    return m_logHandler;
}

void ZqLog::setLogHandler(const QList<std::shared_ptr<ZqLogHandler>>& handlers)
{
    std::lock_guard lock(m_mutex);
    m_logHandler = handlers;
}

void ZqLog::setScreenFileHandle(int fd)
{
    std::lock_guard lock(m_mutex);
    m_screenFileHandle = fd;
}

std::optional<QString> ZqLog::getLogFolder()
{
    std::optional<QString> folder;
    std::FILE* notices = nullptr;
    {
        std::lock_guard lock(state().lock);
        if (!state().logFolderPath) {
            if (runningInExtension(state().platform)) {
                if (state().platform.groupContainer)
                    state().logFolderPath = *state().platform.groupContainer + QLatin1Char('/')
                                            + processWord(state().platform.processName) + QStringLiteral("/Logs");
            } else if (state().platform.userLogsFolder) {
                state().logFolderPath =
                    *state().platform.userLogsFolder + QLatin1Char('/') + processWord(state().platform.processName);
            }
        }
        folder = state().logFolderPath;
        notices = state().platform.notices;
    }
    if (folder)
        printNotice(notices, QStringLiteral("Using log folder path ") + QUrl::fromLocalFile(*folder).toString());
    return folder;
}

QString ZqLog::fileName(const QString& suffix) const
{
    const QString id = platform().bundleIdentifier;
    QString base = id.isEmpty() ? QStringLiteral("app") : id;
    base.replace(QLatin1Char('.'), QLatin1Char('_'));
    return base + suffix;
}

QString ZqLog::pathOfCurrentLogFile()
{
    const auto folder = getLogFolder();
    return folder ? *folder + QLatin1Char('/') + fileName(QStringLiteral(".log")) : fileName(QStringLiteral(".log"));
}

QString ZqLog::pathOfPreviousLogFile()
{
    const auto folder = getLogFolder();
    return folder ? *folder + QLatin1Char('/') + fileName(QStringLiteral("-prev.log"))
                  : fileName(QStringLiteral("-prev.log"));
}

std::optional<QString> ZqLog::currentLogFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_currentLogFilePath;
}

void ZqLog::rotateLogFiles()
{
    const auto folder = getLogFolder();
    if (!folder)
        return;
    QDir().mkpath(*folder);
    const QString current = pathOfCurrentLogFile();
    const QString previous = pathOfPreviousLogFile();
    QFile::remove(previous);
    QFile::rename(current, previous);
    // An empty current log, also in place of one the move left behind.
    const int fd =
        ::open(QFile::encodeName(current).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    std::lock_guard lock(m_mutex);
    if (m_currentLogFileHandle >= 0)
        ::close(m_currentLogFileHandle);
    m_currentLogFilePath = current;
    m_currentLogFileHandle = fd;
}

namespace {

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

std::optional<QByteArray> ZqLog::dataOfCurrentLogFile()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_currentLogFileHandle >= 0)
            ::fsync(m_currentLogFileHandle);
    }
    return readWhole(pathOfCurrentLogFile());
}

std::optional<QByteArray> ZqLog::dataOfPreviousLogFile()
{
    return readWhole(pathOfPreviousLogFile());
}

void ZqLog::flush()
{
    QList<std::shared_ptr<ZqLogHandler>> handlers;
    {
        std::lock_guard lock(m_mutex);
        if (m_currentLogFileHandle >= 0)
            ::fsync(m_currentLogFileHandle);
        handlers = m_logHandler;
    }
    for (const auto& handler : handlers)
        handler->flush();
}

void ZqLog::closeFile()
{
    std::lock_guard lock(m_mutex);
    if (m_currentLogFileHandle >= 0)
        ::close(m_currentLogFileHandle);
    m_currentLogFileHandle = -1;
}

void ZqLog::shutdown()
{
    flush();
    closeFile();
}

void ZqLog::resetStartTime()
{
    std::lock_guard lock(m_mutex);
    m_startTime = now();
}

namespace {

QString contextTag(const std::optional<QString>& file, const std::optional<QString>& context)
{
    if (context)
        return QLatin1Char('[') + *context + QLatin1Char(']');
    const QStringList parts = file.value_or(QString()).split(QLatin1Char('/'));
    if (parts.size() >= 3)
        return QLatin1Char('[') + parts.at(parts.size() - 2) + QLatin1Char(']');
    return QStringLiteral("[*]");
}

} // namespace

void ZqLog::log(ZqLogFlag level, const std::optional<QString>& file, const std::optional<QString>& function, int line,
                const std::optional<QString>& context, const QString& message)
{
    QList<std::shared_ptr<ZqLogHandler>> handlers;
    bool screen = false;
    double startTime = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!zqLogLevelContains(m_level, level))
            return;
        screen = m_debug;
        startTime = m_startTime;
        handlers = m_logHandler;
    }
    const QString tag = contextTag(file, context);
    if (screen) {
        const QString elapsed = startTime > 0 ? QString::asprintf("%.3f", now() - startTime) : QString();
        writeScreenLine(level, file.value_or(QString()), line, elapsed + QLatin1Char(' ') + tag, message);
    }
    {
        const QByteArray fileLine = (prefix(level) + QLatin1Char(' ') + isoNow() + QLatin1Char(' ') + tag
                                     + QLatin1Char(' ') + message + QLatin1Char('\n'))
                                        .toUtf8();
        std::lock_guard lock(m_mutex);
        writeAll(m_currentLogFileHandle, fileLine);
    }
    for (const auto& handler : handlers)
        handler->log(level, file, function, line, context, message);
    if (level == ZqLogFlag::error || level == ZqLogFlag::warning)
        flush();
}

void ZqLog::writeScreenLine(ZqLogFlag level, const QString& file, int line, const QString& timeAndTag,
                            const QString& message)
{
    const QList<Frame> frames = callStack();
    // Frame 0 is this function, 1 the logging call, 2 its caller (inlined frames aside).
    QString imageTag;
    // The caller is the first frame outside the logger's own image (the facade calls through it).
    Dl_info own{};
    const QString ownImage = ::dladdr(reinterpret_cast<void*>(&writeAll), &own) && own.dli_fname
                                 ? QFileInfo(QString::fromLocal8Bit(own.dli_fname)).fileName()
                                 : QString();
    qsizetype caller = 2;
    while (caller < frames.size() - 1 && frames.at(caller).image == ownImage)
        ++caller;
    if (frames.size() >= 3) {
        const QString image = frames.at(caller).image;
        const QString executable = platform().infoDictionary.value(QStringLiteral("CFBundleExecutable")).toString();
        if (!image.isEmpty() && image != executable)
            imageTag = QLatin1Char('@') + image + QLatin1Char(' ');
    }
    const QString callSite = imageTag + QLatin1Char('<') + QFileInfo(file).fileName() + QLatin1Char(':')
                             + QString::number(line) + QLatin1Char('>');
    QString text = message;
    if (level == ZqLogFlag::error || level == ZqLogFlag::warning) {
        QStringList stack;
        for (qsizetype i = 3; i < frames.size(); ++i) {
            const Frame& frame = frames.at(i);
            bool quiet = false;
            for (const char* name : kQuietImages)
                quiet = quiet || frame.image.contains(QLatin1String(name));
            if (!quiet)
                stack << QStringLiteral("       ") + frame.text;
        }
        if (!stack.isEmpty())
            text = message + QLatin1Char('\n') + stack.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    const QString mark = onMainThread() ? QStringLiteral("\u25FD\uFE0F") : QString::fromUcs4(U"\U0001F680");
    const QByteArray bytes = (mark + QLatin1Char(' ') + coloredPrefix(level) + QLatin1Char(' ') + timeAndTag
                              + QLatin1Char(' ') + callSite + QLatin1Char(' ') + text + QLatin1Char('\n'))
                                 .toUtf8();
    std::lock_guard lock(m_mutex);
    writeAll(m_screenFileHandle, bytes);
}

void ZqLog::logFatal(const std::exception& exception, const QString& file, const QString& function, int line,
                     const std::optional<QString>& context)
{
    const QString name = QString::fromLatin1(typeid(exception).name());
    const QString reason = QString::fromUtf8(exception.what());
    log(ZqLogFlag::info, file, function, line, context, name);
    log(ZqLogFlag::error, file, function, line, context, name + QStringLiteral(": ") + reason);
}

void ZqLog::logFatal(const QString& value, const QString& file, const QString& function, int line,
                     const std::optional<QString>& context)
{
    log(ZqLogFlag::info, file, function, line, context, value);
    log(ZqLogFlag::error, file, function, line, context, value);
}

void ZqLog::startTimer(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_timers.insert(name, now());
}

void ZqLog::logTimer(const QString& name, const QString& file, const QString& function, int line,
                     const std::optional<QString>& context)
{
    double elapsed = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_timers.constFind(name);
        if (it != m_timers.constEnd())
            elapsed = now() - it.value();
    }
    log(ZqLogFlag::timer, file, function, line, context, QString::asprintf("%.0fms <- ", elapsed * 1000.0) + name);
}

std::shared_ptr<ZqLog> ZqLog::sharedObject()
{
    {
        std::lock_guard lock(state().lock);
        if (state().shared)
            return state().shared;
    }
    // Made outside the state's lock: creating a logger asks for the folder, which takes it.
    std::lock_guard creating(state().creation);
    {
        std::lock_guard lock(state().lock);
        if (state().shared)
            return state().shared;
    }
    auto made = std::make_shared<ZqLog>();
    std::lock_guard lock(state().lock);
    state().shared = made;
    return made;
}

void ZqLog::setSharedObject(std::shared_ptr<ZqLog> logger)
{
    std::lock_guard lock(state().lock);
    state().shared = std::move(logger);
}

void ZqLog::reinitSharedObject()
{
    std::shared_ptr<ZqLog> old;
    {
        std::lock_guard lock(state().lock);
        old = state().shared;
    }
    // Without an instance the new one is the first: making one only to replace it would rotate
    // twice and throw the previous run's log away.
    if (!old) {
        (void)sharedObject();
        return;
    }
    old->flush();
    old->closeFile();
    setSharedObject(std::make_shared<ZqLog>());
}

void ZqLog::resetSharedObject()
{
    {
        std::lock_guard lock(state().lock);
        state().logFolderPath.reset();
    }
    reinitSharedObject();
}

bool ZqLog::isRunningInExtension()
{
    return runningInExtension(platform());
}

void ZqLog::setLogFolderPath(const QString& folder)
{
    std::FILE* notices = nullptr;
    std::optional<QString> old;
    {
        std::lock_guard lock(state().lock);
        old = state().logFolderPath;
        notices = state().platform.notices;
    }
    if (old)
        printNotice(notices, QStringLiteral("!!! Log folder path already set to ") + *old + QStringLiteral(" !!!"));
    QDir().mkpath(folder);
    std::lock_guard lock(state().lock);
    state().logFolderPath = folder;
}

QString ZqLog::prefix(ZqLogFlag flag)
{
    switch (flag.rawValue) {
    case 1: return QStringLiteral("E|*** ");
    case 2: return QStringLiteral("W|**  ");
    case 4: return QStringLiteral("I|*   ");
    case 8: return QStringLiteral("T|    ");
    case 16: return QStringLiteral("D|    ");
    default: return QStringLiteral("V|    ");
    }
}

QString ZqLog::coloredPrefix(ZqLogFlag flag)
{
    QString mark;
    switch (flag.rawValue) {
    case 1: mark = QString::fromUcs4(U"\U0001F6D1"); break;
    case 2: mark = QString::fromUcs4(U"\U0001F536"); break;
    case 4: mark = QString::fromUcs4(U"\U0001F537"); break;
    case 8: mark = QStringLiteral("\u23F1"); break;
    case 16: mark = QStringLiteral("\u25FE\uFE0F"); break;
    default: mark = QStringLiteral("\u25FD\uFE0F"); break;
    }
    return mark + QLatin1Char(' ') + prefix(flag);
}

void ZqLog::setPlatform(ZqLogPlatform platform)
{
    std::lock_guard lock(state().lock);
    state().platform = std::move(platform);
}

ZqLogPlatform ZqLog::platform()
{
    std::lock_guard lock(state().lock);
    return state().platform;
}

QString zqUserStateFolder()
{
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/state");
}
