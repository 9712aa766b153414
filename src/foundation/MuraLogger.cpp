#include "foundation/MuraLogger.h"

MuraLogger& MuraLogger::shared()
{
    static MuraLogger instance;
    return instance;
}

void MuraLogger::log(int level, const QString& message, const char* file, const char* function, int line) const
{
    MuraLog::sharedObject().logLevel(level, file, function, line, m_context, message);
}

#define PAPYRANT_LOG_AT(name, level)                                                                                   \
    void MuraLogger::name(const QString& message, std::source_location loc)                                            \
    {                                                                                                                  \
        shared().log(level, message, loc.file_name(), loc.function_name(), static_cast<int>(loc.line()));              \
    }

PAPYRANT_LOG_AT(error, MuraLog::Error)
PAPYRANT_LOG_AT(warning, MuraLog::Warning)
PAPYRANT_LOG_AT(info, MuraLog::Info)
PAPYRANT_LOG_AT(debug, MuraLog::Debug)
PAPYRANT_LOG_AT(verbose, MuraLog::Verbose)

#undef PAPYRANT_LOG_AT
