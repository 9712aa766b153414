#include "AckLog.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

AckLog::AckLog(QString path) : m_path(std::move(path))
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

AckLog::~AckLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void AckLog::writeIntent(const QString& batch, const Change& change)
{
    writeLine({{QStringLiteral("t"), QStringLiteral("intent")},
               {QStringLiteral("batch"), batch},
               {QStringLiteral("entity"), change.entity},
               {QStringLiteral("uid"), change.uid},
               {QStringLiteral("key"), change.key},
               {QStringLiteral("value"), change.value}});
}

void AckLog::writeAck(const QString& batch, const Change& change, qint64 version, const QString& writer)
{
    writeLine({{QStringLiteral("t"), QStringLiteral("ack")},
               {QStringLiteral("batch"), batch},
               {QStringLiteral("entity"), change.entity},
               {QStringLiteral("uid"), change.uid},
               {QStringLiteral("key"), change.key},
               {QStringLiteral("value"), change.value},
               {QStringLiteral("version"), version},
               {QStringLiteral("writer"), writer}});
}

void AckLog::writeLine(const QVariantMap& line)
{
    if (m_fd < 0)
        return;
    // One write per line with O_APPEND: a kill leaves at most the last line cut short.
    const QByteArray data = jsonData(line) + '\n';
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
    ::fsync(m_fd);
}

QStringList AckLog::createdUids(const QString& path, const QString& entity)
{
    QFile file(path);
    QStringList uids;
    if (!file.open(QIODevice::ReadOnly))
        return uids;
    while (!file.atEnd()) {
        const JsonResult<QVariant> line = parseJson(file.readLine().trimmed());
        if (!line)
            continue;
        const QVariantMap map = line->toMap();
        if (map.value(QStringLiteral("key")).toString() == u"_exists"
            && map.value(QStringLiteral("entity")).toString() == entity)
            uids.append(map.value(QStringLiteral("uid")).toString());
    }
    uids.removeDuplicates();
    return uids;
}
