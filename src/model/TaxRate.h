#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

// A tax rate in percent (19 means 19 %). Coded as {"rate": number}.
struct TaxRate
{
    double rate = 0;

    // The rate key: the text that identifies the rate wherever rates are dictionary keys.
    QString key() const;

    bool operator==(const TaxRate& other) const { return rate == other.rate; }

    // {"rate": rate}
    QVariantMap jsonDictionary() const;
    // A JSON object with a numeric "rate"; nothing for anything else.
    static std::optional<TaxRate> fromJSONObject(const QVariant& value);

    // Rate key -> rate for the region of the user's locale ("US" when it has none); empty for a
    // region without a row.
    static QMap<QString, TaxRate> defaultRates();
    // The rate for showing: the user's locale, 0 to 4 fraction digits.
    static QString displayString(double rate);
    // A typed rate ("19%", "7,7"); nothing unless it lies in (0, 100].
    static std::optional<double> parse(const QString& text);

    // Lets the JSON writer write TaxRate values held in a QVariant; idempotent.
    static void registerJSONEncoding();
};
Q_DECLARE_METATYPE(TaxRate)

// The rate key: "." as decimal point, no grouping, at most four fraction digits (rounded half to
// even), trailing zeros dropped. 19 -> "19", 7.7 -> "7.7", 19.00001 -> "19".
QString zqKeyForTaxRate(double rate);
// A key without decimal point for places where it becomes part of a key path: the rate as a float
// times 10000, rounded half away from zero. 7.7 -> "77000".
QString zqKeyForTaxRateKVSafe(double rate);
