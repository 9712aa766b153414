/*
 * Keeps one device id in the user defaults, created on first request, and hands it and the asset
 * URL parser to the model layer through the SyncServices interface.
 */
#include "sync/SyncDeviceId.h"

#include "sync/SyncAssetUrl.h"

#include "model/SyncServices.h"

#include "foundation/Identifiers.h"
#include "foundation/UserDefaults.h"

#include <mutex>

namespace {

const QString kDeviceIdKey = QStringLiteral("did");

class EngineSyncServices : public SyncServices
{
public:
    QString deviceId() override { return syncDeviceId(); }
    std::optional<AssetReferenceParts> assetInfoFromAssetUrl(const QString& url) override
    {
        // Without the leading colons the name would find this method itself and recurse without
        // end.
        return ::assetInfoFromAssetUrl(url);
    }
};

} // namespace

QString syncDeviceId()
{
    static std::mutex lock;
    // Held from the lookup to the store, so two threads asking first at once cannot create
    // different ids.
    std::lock_guard guard(lock);
    UserDefaults& defaults = UserDefaults::standard();
    const QString stored = defaults.stringForKey(kDeviceIdKey);
    if (!stored.isEmpty())
        return stored;
    const QString id = zqUUID();
    defaults.setValue(kDeviceIdKey, id);
    return id;
}

std::shared_ptr<SyncServices> makeSyncServices()
{
    return std::make_shared<EngineSyncServices>();
}
