#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <optional>

// Between Qt's UTF-16 strings and dates and ICU's: both count UTF-16 units, so indices carry over.

// An ICU string that reads the QString's buffer without copying; `text` must outlive it.
inline icu::UnicodeString icuAlias(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

inline QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The moment of a QDateTime, or of the start of a QDate's local day; none for anything else.
inline std::optional<UDate> icuDateOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDateTime>()) {
        const QDateTime moment = value.toDateTime();
        if (moment.isValid())
            return static_cast<UDate>(moment.toMSecsSinceEpoch());
    } else if (value.metaType() == QMetaType::fromType<QDate>()) {
        const QDate day = value.toDate();
        if (day.isValid())
            return static_cast<UDate>(day.startOfDay().toMSecsSinceEpoch());
    }
    return std::nullopt;
}
