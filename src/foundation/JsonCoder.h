#pragma once

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <concepts>
#include <optional>

// Typed JSON coding for small structs (a transaction header, an info file): the type says how it
// becomes a JSON tree and how it is rebuilt from one.
template <typename T>
concept JsonCodable = requires(const T& value, const QVariant& json)
{
    {
        value.toJSONValue()
        } -> std::convertible_to<QVariant>;
    {
        T::fromJSONValue(json)
        } -> std::same_as<std::optional<T>>;
};

// Compact, keys sorted, "/" not escaped; nothing when the tree holds what JSON cannot.
template <JsonCodable T>
std::optional<QByteArray> jsonEncode(const T& value)
{
    return jsonSerializedData(value.toJSONValue());
}

// Fails when the text is no JSON or the type refuses the tree.
template <JsonCodable T>
JsonResult<T> jsonDecode(QByteArrayView data)
{
    JsonResult<QVariant> tree = parseJson(data);
    if (!tree)
        return Failure{tree.error()};
    std::optional<T> value = T::fromJSONValue(*tree);
    if (!value)
        return Failure{JsonError{QStringLiteral("JSON of another form")}};
    return std::move(*value);
}
