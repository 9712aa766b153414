#include "export/token/QYTokenCounter.h"

#include "foundation/Decimal.h"
#include "foundation/TextUtils.h"

namespace {

// The leading decimal number of the option id; 0 without one.
int digitsOf(const std::optional<QString>& option)
{
    if (!option)
        return 0;
    int digits = 0;
    for (const QChar c : *option) {
        if (!c.isDigit() || digits > 100)
            break;
        digits = digits * 10 + c.digitValue();
    }
    return digits;
}

} // namespace

std::optional<QString> QYTokenCounter::stringForValue(const QVariant& value, const std::optional<QString>& option) const
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString plain = value.metaType() == QMetaType::fromType<Decimal>() ? value.value<Decimal>().toString()
                                                                             : QString::number(mura::toInt(value));
    const int digits = digitsOf(option);
    if (digits < 2 || digits > 10)
        return plain;
    const bool negative = plain.startsWith(QLatin1Char('-'));
    QString magnitude = negative ? plain.mid(1) : plain;
    if (magnitude.size() < digits)
        magnitude.prepend(QString(digits - magnitude.size(), QLatin1Char('0')));
    return negative ? QLatin1Char('-') + magnitude : magnitude;
}

QList<TokenOption> QYTokenCounter::options() const
{
    QList<std::pair<QString, const char*>> formats;
    for (int n = 1; n <= 10; ++n)
        formats.append({QString::number(n), "%@"});
    return optionsTitled(formats);
}
