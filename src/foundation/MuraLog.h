#pragma once

#include <QString>

#include <functional>
#include <memory>

// The process-wide run-time logger. Entries go to `ZqLog` (the log files, the screen in debug mode)
// unless the log filter excludes them; handlers see every entry at every level, which is how the
// crash reporter collects breadcrumbs and how tests observe what was logged.
class MuraLog
{
public:
    enum Level : int { Error = 1, Warning = 2, Info = 4, Debug = 16, Verbose = 32 };

    struct Entry
    {
        int level = Info;
        QString file;
        QString function;
        int line = 0;
        QString context;
        QString message;
    };

    using Handler = std::function<void(const Entry&)>;

    static MuraLog& sharedObject();

    // Writes one entry; never throws, callable from any thread.
    void logLevel(int level, const char* file, const char* function, int line, const QString& context,
                  const QString& message) noexcept;
    // Records a caught exception at the fatal entry and returns.
    void logFatal(const std::exception* exception, const char* file, const char* function, int line,
                  const QString& context) noexcept;

    // Handlers are called on the logging thread, under the logger's lock.
    int addHandler(Handler handler);
    void removeHandler(int handlerId);

    // Moves the log files into the folder of `path` (the logger names them); true when one is open.
    [[nodiscard]] bool setLogFile(const QString& path);
    QString logFile() const;

    MuraLog(const MuraLog&) = delete;
    MuraLog& operator=(const MuraLog&) = delete;

private:
    MuraLog();
    ~MuraLog();
    struct Private;
    std::unique_ptr<Private> d;
};
