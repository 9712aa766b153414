#pragma once

#include <QString>
#include <QVariant>

// The driver's record of what it changed, one JSON object per line, each line on disk (fsync)
// before the driver goes on. "intent" lines are written before the save that makes the change,
// "ack" lines once the change's transaction file is in the package; a driver killed in between
// leaves intents without acks, which the checker treats as "may or may not have happened".
class AckLog
{
public:
    explicit AckLog(QString path);
    ~AckLog();
    AckLog(const AckLog&) = delete;
    AckLog& operator=(const AckLog&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    struct Change
    {
        QString entity;
        QString uid;
        QString key;    // an attribute, "tag:<uid>" for a document's tag, "_exists" for a creation
        QVariant value; // in the dump's canonical form
    };

    void writeIntent(const QString& batch, const Change& change);
    // `version` and `writer`: when the change's key was written as the store's bookkeeping has it
    // (the key's version and the client that wrote it), so that a checker can tell which of the
    // values that several computers wrote the sync rules keep.
    void writeAck(const QString& batch, const Change& change, qint64 version, const QString& writer);

    // The uids whose creation this log records (a restarted driver keeps editing its own records).
    static QStringList createdUids(const QString& path, const QString& entity);

private:
    void writeLine(const QVariantMap& line);

    QString m_path;
    int m_fd = -1;
};
