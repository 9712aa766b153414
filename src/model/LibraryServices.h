#pragma once

#include "foundation/ServiceSlot.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class DocumentSchema;
class LocalSchema;
class SettingsSchema;

// What the records need of the library that is open in this process. The library document
// implements it and registers one object; between libraries `currentLibrary()` answers nullptr.
class LibraryServices
{
public:
    // The open library as far as records use it.
    class Library
    {
    public:
        virtual ~Library() = default;
        // The library's shared and per-device settings records (nullptr when no store is open).
        virtual SettingsSchema* settingsShare() = 0;
        virtual LocalSchema* settingsLocal() = 0;
        // Default currency code of the library ("USD" without store or workspace).
        virtual QString currency() const = 0;
        // Package folder that holds the asset files (one sub-folder per client id), and the
        // suffix the stored asset files carry.
        virtual QString filesFolderPath() const = 0;
        virtual QString extForStorage() const = 0;
        // Port of the library's local HTTP server; 0 when it has none.
        virtual int webserverPort() const = 0;
        // The address of a document's file on that server. The server may want more than the
        // plain form (its per-run token), so the library can give the whole address.
        virtual QString assetURL(const QString& uid, bool original) const;
        // Stores the bytes as an asset file of this computer; the "asset:///" reference of the
        // stored file, or nothing when storing failed (the library logs why).
        [[nodiscard]] virtual std::optional<QString> assetStoreLocally(const QByteArray& data, const QString& name,
                                                                       const QString& type,
                                                                       const QString& currentAssetUrl) = 0;
        // The same, done on the main thread; `done` receives the reference or nothing.
        virtual void assetStoreLocallyAsync(const QByteArray& data, const QString& name, const QString& type,
                                            const QString& currentAssetUrl,
                                            std::function<void(std::optional<QString>)> done) = 0;
    };

    virtual ~LibraryServices() = default;

    // "http://localhost:<port>/asset/<uid>", with "?original=true" for the original file.
    static QString plainAssetURL(int port, const QString& uid, bool original);

    virtual Library* currentLibrary() = 0;
    // Asks the exchange-rate service for a fresh rate of the document; returns at once.
    virtual void asyncUpdateExchangeRateForDocument(DocumentSchema& document) = 0;
};

// Registered at start-up (ServiceSlot); records answer as without it when none is.
inline std::shared_ptr<LibraryServices> libraryServices()
{
    return ServiceSlot<LibraryServices>::get();
}
