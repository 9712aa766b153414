#include "sync/SyncJsonChangeSet.h"

#include "sync/SyncJsonValue.h"

#include "model/ModelUtilities.h"

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"

#include <QVariantList>

namespace {

bool isNull(const QVariant& value)
{
    return value.isValid() && value.typeId() == QMetaType::Nullptr;
}

std::optional<QVariantMap> objectFromData(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    const auto parsed = parseJson(*data);
    if (!parsed || !syncjson::isObject(*parsed))
        return std::nullopt;
    return parsed->toMap();
}

} // namespace

bool jsonValuesEqual(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return false;
    if (syncjson::isObject(a) && syncjson::isObject(b)) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto it = x.constBegin(); it != x.constEnd(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.constEnd() || !jsonValuesEqual(it.value(), *other))
                return false;
        }
        return true;
    }
    if (syncjson::isArray(a) && syncjson::isArray(b)) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!jsonValuesEqual(x.at(i), y.at(i)))
                return false;
        return true;
    }
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    const auto na = model::decimalValue(a);
    const auto nb = model::decimalValue(b);
    if (na || nb)
        return na && nb && *na == *nb;
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

std::optional<QVariantMap> jsonChangeSet(const std::optional<QVariantMap>& oldObject,
                                         const std::optional<QVariantMap>& newObject)
{
    if (!newObject)
        return std::nullopt;
    if (!oldObject)
        return *newObject;
    QVariantMap result;
    for (auto it = oldObject->constBegin(); it != oldObject->constEnd(); ++it)
        if (!newObject->contains(it.key()))
            result.insert(it.key(), QVariant::fromValue(nullptr));
    for (auto it = newObject->constBegin(); it != newObject->constEnd(); ++it) {
        const QVariant oldValue = oldObject->value(it.key());
        const QVariant& newValue = it.value();
        if (syncjson::isObject(newValue)) {
            std::optional<QVariantMap> oldSub;
            if (syncjson::isObject(oldValue))
                oldSub = oldValue.toMap();
            const auto sub = jsonChangeSet(oldSub, newValue.toMap());
            if (sub && !sub->isEmpty())
                result.insert(it.key(), *sub);
            continue;
        }
        if (isNull(newValue) && isNull(oldValue))
            continue;
        if (jsonValuesEqual(newValue, oldValue))
            continue;
        result.insert(it.key(), isNull(newValue) ? QVariant::fromValue(nullptr) : newValue);
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<QVariantMap> jsonChangeSet(const std::optional<QByteArray>& oldData,
                                         const std::optional<QByteArray>& newData)
{
    if (!newData)
        return std::nullopt;
    const auto newObject = objectFromData(newData);
    if (!oldData)
        return newObject;
    return jsonChangeSet(objectFromData(oldData), newObject);
}
