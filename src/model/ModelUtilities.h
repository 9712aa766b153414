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

// A JSON object whose every value `convert` accepts, as key -> converted value. Nothing, with the
// reason in `error`, for text that is not JSON, another top-level value, or a value that does not
// convert.
template <class T>
std::optional<QMap<QString, T>> decodeJsonObject(const QByteArray& data,
                                                 const std::function<std::optional<T>(const QVariant&)>& convert,
                                                 QString* error = nullptr)
{
    QString problem;
    const std::optional<QVariant> parsed = parseJson(data, &problem);
    QMap<QString, T> out;
    if (parsed && parsed->typeId() != QMetaType::QVariantMap)
        problem = QStringLiteral("not a JSON object");
    if (parsed && problem.isEmpty()) {
        const QVariantMap map = parsed->toMap();
        for (auto it = map.cbegin(); it != map.cend() && problem.isEmpty(); ++it) {
            if (const std::optional<T> value = convert(it.value()))
                out.insert(it.key(), *value);
            else
                problem = QStringLiteral("unexpected value under \"") + it.key() + u'"';
        }
    }
    if (!parsed && problem.isEmpty())
        problem = QStringLiteral("not JSON");
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return out;
}

} // namespace model
