#pragma once

#include "foundation/FileError.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

// What an asset URL says about one stored file's content.
struct AssetInfo
{
    qint64 size = 0;
    QString type; // MIME type; "application/octet-stream" when not known
    QString name; // the file name it was stored with; may be empty
    QString checksum;

    bool operator==(const AssetInfo&) const = default;
};

inline const QString kSyncUnknownMimeType = QStringLiteral("application/octet-stream");

// The description of content in memory.
AssetInfo assetInfo(QByteArrayView data, const QString& name = {}, const QString& type = {});
// The description of a file: MIME type from its name, name, checksum, size. A failure with the
// reason when the file cannot be read.
FileResult<AssetInfo> assetInfoFromFile(const QString& filePath);
// The checksum text of a file, read in pieces of at most 1 MiB so that large files never sit in
// memory whole.
FileResult<QString> assetChecksum(const QString& filePath);
