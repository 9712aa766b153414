#pragma once

#include "foundation/ValueTransformer.h"

#include <QDate>
#include <QDateTime>

#include <unicode/uversion.h>

#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class DateFormat;
class Locale;
U_NAMESPACE_END

// Dates as short text in the user's locale; typed text is read as a date, with short forms such as
// "3.4.", "15" or "3/4/25" completed from today and the library's day/month order.
class QYShortDateTransformer : public ValueTransformer
{
public:
    QYShortDateTransformer();
    ~QYShortDateTransformer() override;

    // The date's text; "" for none or a value that is not a date.
    QVariant transformedValue(const QVariant& value) const override;
    // The start of the day that was typed, or none.
    QVariant reverseTransformedValue(const QVariant& value) const override;

    // The start of the day in typed text, read against `now`, month before day when `monthFirst`;
    // none when the text needs the date finder.
    static std::optional<QDateTime> readDate(const QString& text, const QDateTime& now, bool monthFirst);

protected:
    virtual std::unique_ptr<icu::DateFormat> setupFormatter(const icu::Locale& locale) const;
};
