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
    static const QHash<QString, QString> patterns{
        {QStringLiteral("year"), QStringLiteral("yyyy")},    {QStringLiteral("month"), QStringLiteral("MM")},
        {QStringLiteral("day"), QStringLiteral("dd")},       {QStringLiteral("week"), QStringLiteral("ww")},
        {QStringLiteral("weekday"), QStringLiteral("EEEE")}, {QStringLiteral("quarter"), QStringLiteral("qq")},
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
