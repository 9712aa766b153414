#pragma once

#include "foundation/ZqLogHandler.h"

#include <QString>

// Appends the messages of one context (compared exactly, case included) to a file of its own, one
// line "<prefix> <UTC time> <message>" each. The file is created when missing and kept open.
class ZqLogContextHandler : public ZqLogHandler
{
public:
    ZqLogContextHandler(const QString& path, const QString& context);
    ~ZqLogContextHandler() override;
    ZqLogContextHandler(const ZqLogContextHandler&) = delete;
    ZqLogContextHandler& operator=(const ZqLogContextHandler&) = delete;

    QString path() const { return m_path; }

    void log(ZqLogFlag level, const std::optional<QString>& file, const std::optional<QString>& function, int line,
             const std::optional<QString>& context, const QString& message) override;
    void flush() override;

private:
    void openFile();

    QString m_path;
    QString m_context;
    int m_fileHandle = -1;
};
