#include "ModelFixture.h"

#include "foundation/JsonWriter.h"
#include "model/TaxRate.h"
#include "support/LogCapture.h"

#include <QLocale>

using namespace modeltest;

TEST(TaxRateKeys, RateKeyAndKeyPathSafeKey)
{
    struct Case
    {
        double rate;
        const char16_t* key;
        const char16_t* safe;
    };
    const Case cases[] = {
        {19, u"19", u"190000"},       {7.7, u"7.7", u"77000"},   {9.975, u"9.975", u"99750"},
        {13.5, u"13.5", u"135000"},   {21.0, u"21", u"210000"},  {0.5, u"0.5", u"5000"},
        {19.00001, u"19", u"190000"}, {2.00005, u"2", u"20001"}, {100, u"100", u"1000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zqKeyForTaxRate(c.rate), QString::fromUtf16(c.key)) << c.rate;
        EXPECT_EQ(zqKeyForTaxRateKVSafe(c.rate), QString::fromUtf16(c.safe)) << c.rate;
    }
    EXPECT_EQ(TaxRate{7.7}.key(), u"7.7"_qs);
}

TEST(TaxRateKeys, ParseTypedRates)
{
    EXPECT_EQ(TaxRate::parse(u"19%"_qs), 19.0);
    EXPECT_EQ(TaxRate::parse(u"7,7"_qs), 7.7);
    EXPECT_EQ(TaxRate::parse(u"100"_qs), 100.0);
    for (const QString& refused : {u"0"_qs, u"101"_qs, u"-5"_qs, u"abc"_qs, u""_qs})
        EXPECT_FALSE(TaxRate::parse(refused)) << refused.toStdString();
}

TEST(TaxRateKeys, DefaultRatesAndDisplay)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(u"de_CH"_qs));
    EXPECT_EQ(TaxRate::defaultRates().keys(), (QStringList{u"2.6"_qs, u"3.8"_qs, u"8.1"_qs}));
    QLocale::setDefault(QLocale(u"de_DE"_qs));
    EXPECT_EQ(TaxRate::displayString(7.7), u"7,7"_qs);
    EXPECT_EQ(TaxRate::displayString(19), u"19"_qs);
    QLocale::setDefault(QLocale(u"en_US"_qs));
    EXPECT_TRUE(TaxRate::defaultRates().isEmpty());
    EXPECT_EQ(TaxRate::displayString(7.7), u"7.7"_qs);
    QLocale::setDefault(saved);
}

TEST(TaxRateKeys, JsonCoding)
{
    TaxRate::registerJSONEncoding();
    EXPECT_EQ(zqJSONString(QVariant::fromValue(TaxRate{19})), u"{\"rate\":19}"_qs);
    EXPECT_EQ(TaxRate::fromJSONObject(QVariantMap{{u"rate"_qs, QVariant::fromValue(dec("7.7"))}}), TaxRate{7.7});
    EXPECT_FALSE(TaxRate::fromJSONObject(QVariantMap{{u"rate"_qs, u"19"_qs}}));
}

using TaxDetails = ModelTest;

TEST_F(TaxDetails, SetSumAndRemove)
{
    DocumentSchema* d = newDocument();
    d->zqSetTaxDetailWithPercent(19, Decimal(19));
    d->zqSetTaxDetailWithPercent(7, dec("0.7"));
    EXPECT_EQ(d->dataValue(u"taxDetailsJson"_qs), QByteArray(R"({"19":19,"7":0.7})"));
    EXPECT_FALSE(d->decimalValue(u"tax"_qs)) << "setting a detail does not sum";
    d->zqTaxUpdateSum();
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("19.7"));

    d->zqSetTaxDetailWithPercent(19, std::nullopt);
    EXPECT_EQ(d->zqTaxDetailsObject().keys(), QStringList{u"7"_qs});
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("19.7"));

    d->removeAllTaxValues();
    EXPECT_EQ(d->dataValue(u"taxDetailsJson"_qs), QByteArray("{}"));
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("19.7"));
    d->zqTaxUpdateSum();
    EXPECT_EQ(d->decimalValue(u"tax"_qs), Decimal(0));
}

TEST_F(TaxDetails, EachAmountIsRoundedBeforeTheSum)
{
    DocumentSchema* d = newDocument();
    d->setZqTaxDetailsObject({{u"19"_qs, dec("10.004")}, {u"7"_qs, dec("1.004")}});
    d->zqTaxUpdateSum();
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("11.00"));
    EXPECT_EQ(d->zqTaxDetailsObject().value(u"19"_qs), dec("10.004")) << "stored as given";
}

TEST_F(TaxDetails, SingleRateAndLookup)
{
    DocumentSchema* d = newDocument();
    d->zqSetTaxDetailWithPercent(19, Decimal(3));
    d->setTaxForRate(Decimal(5), 7.7);
    EXPECT_EQ(d->zqTaxDetailsObject(), (QMap<QString, Decimal>{{u"7.7"_qs, Decimal(5)}}));
    EXPECT_EQ(d->decimalValue(u"tax"_qs), Decimal(5));

    EXPECT_EQ(d->taxForRate(7.7), Decimal(5));
    EXPECT_FALSE(d->taxForRate(19));
    d->setValue(u"credit"_qs, false);
    EXPECT_EQ(d->taxForRate(7.7, true), Decimal(-5));
    d->setValue(u"credit"_qs, QVariant());
    EXPECT_EQ(d->taxForRate(7.7, true), Decimal(-5)) << "a missing credit counts as expense here";
    d->setValue(u"credit"_qs, true);
    EXPECT_EQ(d->taxForRate(7.7, true), Decimal(5));

    // Rates with more fraction digits are stored under their rounded key, and found there.
    d->zqSetTaxDetailWithPercent(19.00001, Decimal(2));
    EXPECT_EQ(d->taxForRate(19.00001), Decimal(2));
}

TEST_F(TaxDetails, ForeignKeysAndBadData)
{
    DocumentSchema* d = newDocument();
    d->setValue(u"taxDetailsJson"_qs, QByteArray(R"({"7,7":1.5," 19":2,"19":3})"));
    const QList<TaxDetail> list = d->zqTaxDetailsList();
    ASSERT_EQ(list.size(), 3);
    QMap<double, int> percents;
    for (const TaxDetail& detail : list)
        ++percents[detail.percent()];
    EXPECT_EQ(percents.value(0), 2) << "keys that are no plain numbers read as 0";
    EXPECT_EQ(percents.value(19), 1);
    EXPECT_FALSE(d->taxForRate(7.7));
    d->zqTaxUpdateSum();
    EXPECT_EQ(d->decimalValue(u"tax"_qs), dec("6.5")) << "still summed";

    testsupport::LogCapture log;
    d->setValue(u"taxDetailsJson"_qs, QByteArray("[1,2]"));
    EXPECT_TRUE(d->zqTaxDetailsObject().isEmpty());
    EXPECT_EQ(log.count(u"Error decoding tax details: "_qs, MuraLog::Warning), 1);
    EXPECT_EQ(d->dataValue(u"taxDetailsJson"_qs), QByteArray("[1,2]")) << "left as it is";
    d->zqSetTaxDetailWithPercent(19, Decimal(1));
    EXPECT_EQ(d->dataValue(u"taxDetailsJson"_qs), QByteArray(R"({"19":1})"));
}
