#pragma once

#include "foundation/Decimal.h"
#include "foundation/JsonReader.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cmath>
#include <optional>

// Typed reads of values that the JSON reader produced. A field of the sync files is taken only when
// its JSON type matches: a quoted number, a truth value or a fraction is not an integer.
namespace syncjson {

inline std::optional<qint64> integer(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return value.toLongLong();
    default: return std::nullopt;
    }
}

// An integer written in either form other writers use: 3, or 3.0 / 3e0 (a number without a
// fraction). A fraction, a quoted number or a value beyond 64 bits is not one.
inline std::optional<qint64> integral(const QVariant& value)
{
    if (const auto whole = integer(value))
        return whole;
    if (value.typeId() == QMetaType::Double) {
        const double number = value.toDouble();
        // 2^63 is exact as a double; every double below it in magnitude converts without loss.
        constexpr double limit = 9223372036854775808.0;
        if (std::isfinite(number) && std::trunc(number) == number && number >= -limit && number < limit)
            return qint64(number);
        return std::nullopt;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>()) {
        const Decimal number = value.value<Decimal>();
        const qint64 whole = number.toInt64();
        if (!number.isNaN() && Decimal(whole) == number)
            return whole;
    }
    return std::nullopt;
}

inline std::optional<QString> string(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

inline bool isObject(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap;
}
inline bool isArray(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList;
}

inline std::optional<QVariantMap> object(const QVariant& value)
{
    if (!isObject(value))
        return std::nullopt;
    return value.toMap();
}

// A required member read with `read` (one of the functions above); a failure names the key.
template <typename Read>
auto required(const QVariantMap& object, const QString& key, Read read)
    -> JsonResult<typename decltype(read(QVariant()))::value_type>
{
    auto value = read(object.value(key));
    if (!value)
        return Failure{JsonError{QStringLiteral("key \"%1\" missing or of the wrong type").arg(key)}};
    return std::move(*value);
}

inline bool isNull(const QVariant& value)
{
    return value.typeId() == QMetaType::Nullptr;
}

// An optional member: missing or null is nothing (other writers put null for a value they do not
// have), present with another type is a failure.
template <typename Read>
auto optional(const QVariantMap& object, const QString& key, Read read) -> JsonResult<decltype(read(QVariant()))>
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || isNull(*it))
        return decltype(read(QVariant()))();
    auto value = required(object, key, read);
    if (!value)
        return Failure{value.error()};
    return decltype(read(QVariant()))(std::move(*value));
}

// The error of the last of `results` that failed, nothing when all hold a value.
template <typename... Results>
std::optional<JsonError> lastFailure(const Results&... results)
{
    std::optional<JsonError> failure;
    ((results.ok() ? void() : void(failure = results.error())), ...);
    return failure;
}

} // namespace syncjson
