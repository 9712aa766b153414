/*
 * Reads the first non-empty machine id once per process and hashes it together with the user's id,
 * so two users of one machine get different texts.
 */
#include "sync/SyncComputerId.h"

#include "foundation/Identifiers.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

QString syncComputerIdFor(const QByteArray& machineId, qint64 userId)
{
    if (machineId.isEmpty())
        return {};
    // The machine id is meant to stay on its machine: only a digest of it is written down.
    const QByteArray digest = QCryptographicHash::hash(machineId + ':' + QByteArray::number(userId) + ":papyrant",
                                                       QCryptographicHash::Sha256);
    return zqBase32Encode(digest).left(26);
}

QString syncComputerId()
{
    // An empty result is kept too; the files are not tried again until the process restarts.
    static const QString id = [] {
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            QFile file(QString::fromLatin1(path));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Trimming drops the final newline, which would otherwise change the digest.
            const QByteArray machine = file.read(256).trimmed();
            if (!machine.isEmpty())
                return syncComputerIdFor(machine, qint64(::getuid()));
        }
        return QString();
    }();
    return id;
}
