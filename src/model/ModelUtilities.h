#pragma once

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Small conversions the record rules share.
namespace model {

// A stored value as a decimal: Decimal, integers and doubles convert; anything else is nothing.
std::optional<Decimal> decimalValue(const QVariant& value);
// A stored flag: a non-zero number or true. Absent reads false.
bool flagValue(const QVariant& value);
// The decimal negation: nothing for not-a-number.
std::optional<Decimal> zqNegative(const Decimal& value);
// The number itself, nothing for not-a-number.
std::optional<Decimal> zqValue(const Decimal& value);
// A QVariant holding the decimal, or an invalid QVariant for nothing.
QVariant toVariant(const std::optional<Decimal>& value);

// A JSON object whose every value `convert` accepts, as key -> converted value. Fails with the
// reason for text that is not JSON, another top-level value, or a value that does not convert.
template <class T>
JsonResult<QMap<QString, T>> decodeJsonObject(const QByteArray& data,
                                              const std::function<std::optional<T>(const QVariant&)>& convert)
{
    const JsonResult<QVariant> parsed = parseJson(data);
    if (!parsed)
        return Failure{parsed.error()};
    if (parsed->typeId() != QMetaType::QVariantMap)
        return Failure{JsonError{QStringLiteral("not a JSON object")}};
    QMap<QString, T> out;
    const QVariantMap map = parsed->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const std::optional<T> value = convert(it.value());
        if (!value)
            return Failure{JsonError{QStringLiteral("unexpected value under \"") + it.key() + u'"'}};
        out.insert(it.key(), *value);
    }
    return out;
}

} // namespace model
