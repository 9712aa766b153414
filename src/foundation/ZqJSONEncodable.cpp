#include "foundation/ZqJSONEncodable.h"

#include <QHash>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace {

struct Registry
{
    std::shared_mutex mutex;
    QHash<int, ZqJSONEncodable::Encoder> encoders;
    std::atomic<bool> empty{true}; // lets the writer skip the lock while nothing is registered
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void ZqJSONEncodable::registerType(QMetaType type, Encoder encoder)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.encoders.insert(type.id(), std::move(encoder));
    r.empty = false;
}

std::optional<QVariantMap> ZqJSONEncodable::dictionary(const QVariant& value)
{
    Registry& r = registry();
    if (r.empty || !value.isValid())
        return std::nullopt;
    Encoder encoder;
    {
        std::shared_lock lock(r.mutex);
        const auto it = r.encoders.constFind(value.metaType().id());
        if (it == r.encoders.cend())
            return std::nullopt;
        encoder = *it;
    }
    return encoder(value); // outside the lock: an encoder may itself use the writer
}
