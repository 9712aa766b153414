#pragma once

#include "sync/SyncAssetInfo.h"

#include "model/SyncServices.h"

#include <QString>

#include <optional>

// Records never hold file paths: a document's file is named by an asset URL,
// asset:///<client id>/<number>/<name>?t=<MIME type>&s=<size>&d=<checksum>, that every computer
// resolves to the file inside its own copy of the package. Asset URLs arrive from other computers,
// so the parser accepts only client ids of the identifier alphabet and numbers of 0 or more.
// Its parts are the ones the records know an asset reference by.
using AssetUrlInfo = AssetReferenceParts;

QString assetUrl(const QString& clientId, qint64 index, const AssetInfo& info);

// Nothing (with a warning naming the failed check) for a text that is not an asset URL of the form
// above; a URL without a checksum parses with an empty one (logged).
std::optional<AssetUrlInfo> assetInfoFromAssetUrl(const std::optional<QString>& text);

// The file of asset `index` of `clientId`: <package>/assets/<client id>/<distributed path><extension>.
// Nothing for a client id that is not an identifier, a negative number, or a place that a symbolic
// link inside the package would lead elsewhere.
std::optional<QString> assetFilePath(const QString& packagePath, const QString& clientId, qint64 index,
                                     const QString& extension);
// The file an asset URL names inside the package, or nothing.
std::optional<QString> assetFilePathForUrl(const QString& packagePath, const QString& url, const QString& extension);
