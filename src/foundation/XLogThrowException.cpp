#include "foundation/XLogThrowException.h"

#include "foundation/MuraLogger.h"

XLogThrowException XLogThrowException::logged(const QString& message, std::source_location loc)
{
    MuraLogger::error(message, loc);
    return XLogThrowException(message);
}
