#pragma once

#include <QString>

// What the local HTTP server needs of its library: the package folder, and per document uid the
// file that holds its PDF or its original. The library document implements it.
class WebServerAssetSource
{
public:
    enum class Status {
        Found,
        NoContext,        // the library has no main context (not open, or closing)
        DocumentNotFound, // no live document has this uid
        AssetNotFound,    // the document has no such file, or its reference does not parse
    };

    struct Asset
    {
        Status status = Status::AssetNotFound;
        QString filePath; // absolute path of the asset file inside the package
        QString mimeType; // the type recorded in the asset reference; empty when none
    };

    virtual ~WebServerAssetSource() = default;

    // The package folder; only regular files below it are ever served.
    virtual QString packagePath() const = 0;

    // Runs on a server thread, several at a time. An implementation that reads the main context
    // must bound its wait for the main thread: closing the library stops the server from there and
    // waits for running requests.
    virtual Asset assetForUID(const QString& uid, bool original) = 0;
};
