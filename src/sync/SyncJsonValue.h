#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Typed reads of values that the JSON reader produced. A field of the sync files is taken only when
// its JSON type matches: a quoted number, a truth value or a fraction is not an integer.
namespace syncjson {

inline std::optional<qint64> integer(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

inline std::optional<QString> string(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

inline bool isObject(const QVariant& value) { return value.typeId() == QMetaType::QVariantMap; }
inline bool isArray(const QVariant& value) { return value.typeId() == QMetaType::QVariantList; }

inline std::optional<QVariantMap> object(const QVariant& value)
{
    if (!isObject(value))
        return std::nullopt;
    return value.toMap();
}

// A required member read with `read` (one of the functions above); on failure names the key in `error`.
template <typename Read>
auto required(const QVariantMap& object, const QString& key, Read read, QString* error) -> decltype(read(QVariant()))
{
    auto value = read(object.value(key));
    if (!value && error)
        *error = QStringLiteral("key \"%1\" missing or of the wrong type").arg(key);
    return value;
}

// An optional member: missing is fine, present with another type is not.
template <typename T, typename Read>
bool optional(const QVariantMap& object, const QString& key, std::optional<T>& out, Read read, QString* error)
{
    if (!object.contains(key))
        return true;
    out = required(object, key, read, error);
    return out.has_value();
}

} // namespace syncjson
