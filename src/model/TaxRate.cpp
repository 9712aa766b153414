#include "model/TaxRate.h"

#include "foundation/Decimal.h"
#include "foundation/ZqJSONEncodable.h"

#include <QLocale>

#include <cmath>
#include <mutex>

namespace {

// Rates in percent by lower-case region code, for the tax rates of a new library.
const QHash<QString, QList<double>>& countryRates()
{
    static const QHash<QString, QList<double>> table = {
        {QStringLiteral("at"), {20, 13, 10}},
        {QStringLiteral("au"), {10}},
        {QStringLiteral("ba"), {17}},
        {QStringLiteral("be"), {21, 12, 6}},
        {QStringLiteral("bg"), {20, 9}},
        {QStringLiteral("ca"), {15, 13, 9.975, 5}},
        {QStringLiteral("ch"), {8.1, 3.8, 2.6}},
        {QStringLiteral("cn"), {13, 9, 6, 3}},
        {QStringLiteral("cy"), {19, 9, 5}},
        {QStringLiteral("cz"), {21, 12}},
        {QStringLiteral("de"), {19, 7}},
        {QStringLiteral("dk"), {25}},
        {QStringLiteral("ee"), {22, 13, 9}},
        {QStringLiteral("el"), {24, 13, 6}},
        {QStringLiteral("es"), {21, 10, 4}},
        {QStringLiteral("fi"), {25.5, 14, 10}},
        {QStringLiteral("fr"), {20, 10, 5.5, 2.1}},
        {QStringLiteral("gb"), {20, 5}},
        {QStringLiteral("gr"), {24, 13, 6}},
        {QStringLiteral("hr"), {25, 13, 5}},
        {QStringLiteral("hu"), {27, 18, 5}},
        {QStringLiteral("ie"), {23, 13.5, 9, 4.8}},
        {QStringLiteral("il"), {17, 7.5}},
        {QStringLiteral("is"), {24, 11}},
        {QStringLiteral("it"), {22, 10, 5, 4}},
        {QStringLiteral("jp"), {8}},
        {QStringLiteral("li"), {7.7, 3.7, 2.5}},
        {QStringLiteral("lk"), {18}},
        {QStringLiteral("lt"), {21, 9, 5}},
        {QStringLiteral("lu"), {17, 14, 8, 3}},
        {QStringLiteral("lv"), {21, 12, 5}},
        {QStringLiteral("me"), {21, 7}},
        {QStringLiteral("mk"), {18, 5}},
        {QStringLiteral("mt"), {18, 7, 5}},
        {QStringLiteral("nl"), {21, 9}},
        {QStringLiteral("no"), {25, 15, 12}},
        {QStringLiteral("nz"), {15}},
        {QStringLiteral("pl"), {23, 8, 5}},
        {QStringLiteral("pt"), {23, 13, 6}},
        {QStringLiteral("ro"), {19, 9, 5}},
        {QStringLiteral("rs"), {20, 10}},
        {QStringLiteral("ru"), {20, 10}},
        {QStringLiteral("se"), {25, 12, 6}},
        {QStringLiteral("sg"), {9}},
        {QStringLiteral("si"), {22, 9.5, 5}},
        {QStringLiteral("sk"), {23, 10}},
        {QStringLiteral("tr"), {18, 8, 1}},
        {QStringLiteral("ua"), {20, 7}},
        {QStringLiteral("xi"), {20, 5}},
    };
    return table;
}

QString plainDescription(double value)
{
    return QString::number(value, 'g', 17);
}

} // namespace

QString zqKeyForTaxRate(double rate)
{
    const Decimal exact = Decimal::fromDouble(rate);
    if (exact.isNaN())
        return plainDescription(rate);
    return exact.rounded(4, Decimal::RoundingMode::Bankers).toString();
}

QString zqKeyForTaxRateKVSafe(double rate)
{
    const float scaled = static_cast<float>(rate) * 10000.0f;
    if (!std::isfinite(scaled))
        return plainDescription(rate);
    return QString::number(static_cast<qint64>(std::round(scaled)));
}

QString TaxRate::key() const
{
    return zqKeyForTaxRate(rate);
}

QVariantMap TaxRate::jsonDictionary() const
{
    return {{QStringLiteral("rate"), rate}};
}

std::optional<TaxRate> TaxRate::fromJSONObject(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant rate = value.toMap().value(QStringLiteral("rate"));
    if (rate.typeId() == qMetaTypeId<Decimal>())
        return TaxRate{rate.value<Decimal>().toDouble()};
    switch (rate.typeId()) {
    case QMetaType::Bool: // older writers wrote the numbers 0 and 1 as truth values
        return TaxRate{rate.toBool() ? 1.0 : 0.0};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return TaxRate{rate.toDouble()};
    default: return std::nullopt;
    }
}

QMap<QString, TaxRate> TaxRate::defaultRates()
{
    QString region = QLocale().name().section(u'_', 1, 1);
    if (region.isEmpty())
        region = QStringLiteral("US");
    QMap<QString, TaxRate> rates;
    for (double r : countryRates().value(region.toLower()))
        rates.insert(zqKeyForTaxRate(r), TaxRate{r});
    return rates;
}

QString TaxRate::displayString(double rate)
{
    if (!std::isfinite(rate))
        return plainDescription(rate);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text =
        locale.toString(Decimal::fromDouble(rate).rounded(4, Decimal::RoundingMode::Bankers).toDouble(), 'f', 4);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

std::optional<double> TaxRate::parse(const QString& text)
{
    QString cleaned = text;
    cleaned.replace(u',', u'.').remove(u'%');
    const Decimal number = Decimal::fromString(cleaned.trimmed());
    if (number.isNaN())
        return std::nullopt;
    const double rate = number.rounded(4, Decimal::RoundingMode::Bankers).toDouble();
    if (!(rate > 0 && rate <= 100))
        return std::nullopt;
    return rate;
}

void TaxRate::registerJSONEncoding()
{
    static std::once_flag once;
    std::call_once(once, [] { ZqJSONEncodable::registerType<TaxRate>(); });
}

namespace {
// Also at load time, for writers that meet a TaxRate before any record code ran.
const bool kRegistered = (TaxRate::registerJSONEncoding(), true);
} // namespace
