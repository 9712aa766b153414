#pragma once

#include "foundation/ZqLogFlag.h"
#include "foundation/ZqLogHandler.h"
#include "foundation/ZqLogLevel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariantMap>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What the logger asks of the program it runs in. Each program states it once at start
// (`ZqLog::setPlatform`); until then the logger knows no folder and writes no file.
struct ZqLogPlatform
{
    QString bundleIdentifier; // empty: the program has none
    // "NSExtension", "CFBundlePackageType" and "CFBundleExecutable" as the program states them.
    QVariantMap infoDictionary;
    QString processName;
    // The folder the program shares with the application, where an extension keeps its logs.
    std::optional<QString> groupContainer;
    // The user's folder for the logs of programs; a program's own logs go into a folder of its name there.
    std::optional<QString> userLogsFolder;
    // The program's boolean user defaults; absent reads false.
    std::function<bool(const QString& key)> boolDefault;
    // Where the notices about the log folder are printed.
    std::FILE* notices = stdout;
};

// The logger of the programs: levelled lines into a current log file (the previous run's log kept
// beside it as "-prev.log"), decorated lines on standard error in debug mode, and further handlers.
// One shared instance; any thread may log.
class ZqLog
{
public:
    ZqLog();
    ~ZqLog();
    ZqLog(const ZqLog&) = delete;
    ZqLog& operator=(const ZqLog&) = delete;

    bool debug() const;
    void setDebug(bool debug);
    ZqLogLevel level() const;
    void setLevel(ZqLogLevel level);
    QList<std::shared_ptr<ZqLogHandler>> logHandler() const;
    void setLogHandler(const QList<std::shared_ptr<ZqLogHandler>>& handlers);

    void rotateLogFiles();
    std::optional<QString> getLogFolder();
    // Inside the log folder; the bare file names (relative to the current folder) without one.
    QString pathOfCurrentLogFile();
    QString pathOfPreviousLogFile();
    std::optional<QByteArray> dataOfCurrentLogFile();
    std::optional<QByteArray> dataOfPreviousLogFile();
    // The file this logger writes to, none when it opened none.
    std::optional<QString> currentLogFilePath() const;

    void flush();
    // Closes the log file; screen lines and handlers go on.
    void shutdown();
    void resetStartTime();

    void log(ZqLogFlag level, const std::optional<QString>& file, const std::optional<QString>& function, int line,
             const std::optional<QString>& context, const QString& message);
    // The value at info, then its description at error.
    void logFatal(const std::exception& exception, const QString& file, const QString& function, int line,
                  const std::optional<QString>& context);
    void logFatal(const QString& value, const QString& file, const QString& function, int line,
                  const std::optional<QString>& context);
    void startTimer(const QString& name);
    void logTimer(const QString& name, const QString& file, const QString& function, int line,
                  const std::optional<QString>& context);

    // Screen lines go to this descriptor (standard error unless a test captures them).
    void setScreenFileHandle(int fd);

    static std::shared_ptr<ZqLog> sharedObject();
    static void setSharedObject(std::shared_ptr<ZqLog> logger);
    // Closes the shared instance's file and puts a new logger (which rotates again) in its place.
    static void reinitSharedObject();
    // The same, after forgetting the log folder, so that the new logger chooses it again.
    static void resetSharedObject();
    static bool isRunningInExtension();
    // The folder of loggers made from now on; a running logger keeps its open file.
    static void setLogFolderPath(const QString& folder);

    static QString prefix(ZqLogFlag flag);
    static QString coloredPrefix(ZqLogFlag flag);

    static void setPlatform(ZqLogPlatform platform);
    static ZqLogPlatform platform();

private:
    void setup();
    void closeFile();
    void writeScreenLine(ZqLogFlag level, const QString& file, int line, const QString& tag, const QString& message);
    QString fileName(const QString& suffix) const;
    static double now();

    mutable std::mutex m_mutex; // guards the fields below
    bool m_debug = false;
    ZqLogLevel m_level = ZqLogLevel::info;
    QList<std::shared_ptr<ZqLogHandler>> m_logHandler;
    double m_startTime = 0;
    int m_screenFileHandle = 2;
    int m_currentLogFileHandle = -1;
    std::optional<QString> m_currentLogFilePath;
    QHash<QString, double> m_timers;
    QMetaObject::Connection m_terminate;
};

// The user's folder for state such as logs: $XDG_STATE_HOME, else ~/.local/state.
QString zqUserStateFolder();
