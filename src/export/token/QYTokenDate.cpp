#include "export/token/QYTokenDate.h"

#include "foundation/DateUtils.h"
#include "foundation/QYRelativeDateTransformer.h"
#include "foundation/QYShortDateTransformer.h"

#include <QDateTime>

std::optional<QString> QYTokenDate::stringForValue(const QVariant& value, const std::optional<QString>& option) const
{
    if (!value.isValid() || value.isNull() || !value.canConvert<QDateTime>())
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    const QString id = option.value_or(QString());
    if (id == u"short")
        return QYShortDateTransformer().transformedValue(date).toString();
    if (id == u"relative")
        return QYRelativeDateTransformer().transformedValue(date).toString();
    if (id == u"week") {
        // The week with the year it belongs to (ISO 8601): 30 December 2024 lies in week 1 of
        // 2025, so a week alone beside the calendar year would name a week of the wrong year.
        int weekYear = 0;
        const int week = date.toLocalTime().date().weekNumber(&weekYear);
        return QStringLiteral("%1-W%2").arg(weekYear, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }
    static const QHash<QString, QString> patterns{
        {QStringLiteral("year"), QStringLiteral("yyyy")},  {QStringLiteral("month"), QStringLiteral("MM")},
        {QStringLiteral("day"), QStringLiteral("dd")},     {QStringLiteral("weekday"), QStringLiteral("EEEE")},
        {QStringLiteral("quarter"), QStringLiteral("qq")},
    };
    return mura::formatDate(date, patterns.value(id, QStringLiteral("yyyy-MM-dd")));
}

QList<TokenOption> QYTokenDate::options() const
{
    return optionsTitled({{QStringLiteral("iso"), "ISO: %@"},
                          {QStringLiteral("short"), "Localized: %@"},
                          {QStringLiteral("year"), "Year: %@"},
                          {QStringLiteral("month"), "Month: %@"},
                          {QStringLiteral("day"), "Day: %@"},
                          {QStringLiteral("week"), "Week: %@"},
                          {QStringLiteral("weekday"), "Weekday: %@"},
                          {QStringLiteral("quarter"), "Quarter: %@"}});
}

QVariant QYTokenDate::sampleValue() const
{
    return QDateTime::currentDateTime();
}
