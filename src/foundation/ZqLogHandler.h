#pragma once

#include "foundation/ZqLogFlag.h"

#include <QString>

#include <optional>

// A further destination of log messages. The logger calls it with the caller's own arguments after
// it has written its own lines, and only for messages its level admits.
class ZqLogHandler
{
public:
    virtual ~ZqLogHandler() = default;
    virtual void log(ZqLogFlag level, const std::optional<QString>& file, const std::optional<QString>& function,
                     int line, const std::optional<QString>& context, const QString& message) = 0;
    virtual void flush() = 0;
};
