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

} // namespace syncjson
