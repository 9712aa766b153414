#pragma once

#include "foundation/ServiceSlot.h"

#include <QString>

#include <optional>

// The parts of an asset reference "asset:///<client>/<index>/<name>?t=<type>&s=<size>&d=<checksum>".
struct AssetReferenceParts
{
    QString clientId;
    qint64 index = 0;
    qint64 size = 0;
    QString type;
    QString checksum;
    QString name;

    bool operator==(const AssetReferenceParts&) const = default;
};

// What the records need of the sync engine. The sync engine registers one object.
class SyncServices
{
public:
    virtual ~SyncServices() = default;
    // The device id of this computer; never empty.
    virtual QString deviceId() = 0;
    // The parts of an asset reference, or nothing (logged) when it cannot be read.
    virtual std::optional<AssetReferenceParts> assetInfoFromAssetUrl(const QString& assetUrl) = 0;
};

// Registered at start-up (ServiceSlot); records answer as without it when none is.
inline std::shared_ptr<SyncServices> syncServices()
{
    return ServiceSlot<SyncServices>::get();
}

// The device id of this computer through the sync engine; never empty.
QString currentDeviceId();
