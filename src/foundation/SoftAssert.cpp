/*
 * Turns a failed assertion into one log warning that carries the expression, the place and the
 * call stack, then returns to the caller.
 */
#include "foundation/SoftAssert.h"

#include "foundation/MuraLogger.h"

#include <QFileInfo>
#include <QStringList>

#include <execinfo.h>

#include <cstdlib>

QString callStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    // Frame 0 is this function itself.
    for (int i = 1; i < count; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols() allocates one block for the array and its strings, so this single free
    // is enough, once the lines are copied.
    std::free(symbols);
    return lines.join(u'\n');
}

void warnAssertionFailed(const QString& message, const char* expression, std::source_location loc)
{
    // One pass over the format, so that "%1" inside the message is not substituted again.
    const QString text =
        QStringLiteral("%1\n\n\tExpr:  %2\n\tFile:  <%3:%4>\n\tFunc:  %5\n\tStack: %6")
            .arg(message, QString::fromUtf8(expression), QFileInfo(QString::fromUtf8(loc.file_name())).fileName(),
                 QString::number(loc.line()), QString::fromUtf8(loc.function_name()), callStack());
    // The log entry gets the place of the failed check, not of this function.
    MuraLogger::shared().log(MuraLog::Warning, text, loc.file_name(), loc.function_name(),
                             static_cast<int>(loc.line()));
}
