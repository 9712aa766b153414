#include "sync/SyncAssetInfo.h"

#include "sync/SyncChecksum.h"

#include "foundation/Sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {
constexpr qint64 kChecksumReadSize = 1 << 20;
}

AssetInfo assetInfo(QByteArrayView data, const QString& name, const QString& type)
{
    return AssetInfo{data.size(), type.isEmpty() ? kSyncUnknownMimeType : type, name, syncChecksumText(data)};
}

FileResult<AssetInfo> assetInfoFromFile(const QString& filePath)
{
    AssetInfo info;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    info.type = mime.isValid() && !mime.isDefault() ? mime.name() : kSyncUnknownMimeType;
    info.name = QFileInfo(filePath).fileName();
    const auto checksum = assetChecksum(filePath);
    if (!checksum)
        return Failure{checksum.error()};
    info.checksum = *checksum;
    const QFileInfo file(filePath);
    if (!file.exists())
        return Failure{FileError{FileErrorCode::notFound, QStringLiteral("file vanished: ") + filePath}};
    info.size = file.size();
    return info;
}

FileResult<QString> assetChecksum(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{FileError{file.exists() ? FileErrorCode::failed : FileErrorCode::notFound, file.errorString()}};
    Sha256 hash;
    QByteArray buffer(kChecksumReadSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return Failure{FileError{FileErrorCode::failed, file.errorString()}};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return syncChecksumTextFromDigest(hash.result());
}
