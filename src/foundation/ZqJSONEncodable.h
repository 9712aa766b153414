#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// Value types kept in a QVariant that give their own JSON dictionary (the tax rate gives
// {"rate": 19}). A type registers once, by its metatype; the JSON writer and zqJSONCompatible then
// use its dictionary.
class ZqJSONEncodable
{
public:
    using Encoder = std::function<QVariantMap(const QVariant&)>;

    static void registerType(QMetaType type, Encoder encoder);

    // For a type with `QVariantMap jsonDictionary() const`.
    template <typename T>
    static void registerType()
    {
        registerType(QMetaType::fromType<T>(), [](const QVariant& value) { return value.value<T>().jsonDictionary(); });
    }

    // The dictionary of an encodable value; nothing for every other value.
    static std::optional<QVariantMap> dictionary(const QVariant& value);
};
