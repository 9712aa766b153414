/*
 * Both functions end in one encoder: a 32-byte digest gives 44 Base64 characters, 43 without the
 * single "=".
 */
#include "sync/SyncChecksum.h"

#include "foundation/Sha256.h"

#include <QByteArray>

QString syncChecksumText(QByteArrayView data)
{
    return syncChecksumTextFromDigest(Sha256::hash(data));
}

QString syncChecksumTextFromDigest(QByteArrayView digest)
{
    const QByteArray text =
        digest.toByteArray().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(text);
}
