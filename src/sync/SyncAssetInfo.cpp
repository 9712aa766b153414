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

std::optional<AssetInfo> assetInfoFromFile(const QString& filePath, QString* error)
{
    AssetInfo info;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    info.type = mime.isValid() && !mime.isDefault() ? mime.name() : kSyncUnknownMimeType;
    info.name = QFileInfo(filePath).fileName();
    const auto checksum = assetChecksum(filePath, error);
    if (!checksum)
        return std::nullopt;
    info.checksum = *checksum;
    const QFileInfo file(filePath);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("file vanished: ") + filePath;
        return std::nullopt;
    }
    info.size = file.size();
    return info;
}

std::optional<QString> assetChecksum(const QString& filePath, QString* error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    Sha256 hash;
    QByteArray buffer(kChecksumReadSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0) {
            if (error)
                *error = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    return syncChecksumTextFromDigest(hash.result());
}
