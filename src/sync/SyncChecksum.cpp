#include "sync/SyncChecksum.h"

#include <QByteArray>
#include <QCryptographicHash>

QString syncChecksumText(QByteArrayView data)
{
    return syncChecksumTextFromDigest(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
}

QString syncChecksumTextFromDigest(QByteArrayView digest)
{
    const QByteArray text =
        digest.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(text);
}
