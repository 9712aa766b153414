#include "foundation/ZqLogContextHandler.h"

#include "foundation/ZqLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

ZqLogContextHandler::ZqLogContextHandler(const QString& path, const QString& context) : m_path(path), m_context(context)
{
    openFile();
}

ZqLogContextHandler::~ZqLogContextHandler()
{
    if (m_fileHandle >= 0) {
        ::fsync(m_fileHandle);
        ::close(m_fileHandle);
    }
}

void ZqLogContextHandler::openFile()
{
    QDir().mkpath(QFileInfo(m_path).path());
    if (m_fileHandle >= 0)
        ::close(m_fileHandle);
    // Appended to what the file already holds.
    m_fileHandle = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void ZqLogContextHandler::log(ZqLogFlag level, const std::optional<QString>&, const std::optional<QString>&, int,
                              const std::optional<QString>& context, const QString& message)
{
    if (!context || *context != m_context || m_fileHandle < 0)
        return;
    const QByteArray line =
        (ZqLog::prefix(level) + QLatin1Char(' ') + QDateTime::currentDateTimeUtc().toString(Qt::ISODate)
         + QLatin1Char(' ') + message + QLatin1Char('\n'))
            .toUtf8();
    const ssize_t written = ::write(m_fileHandle, line.constData(), size_t(line.size()));
    (void)written;
}

void ZqLogContextHandler::flush()
{
    if (m_fileHandle >= 0)
        ::fsync(m_fileHandle);
}
