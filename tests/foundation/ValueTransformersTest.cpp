#include "foundation/QYAmountDefaultCurrencyTransformer.h"
#include "foundation/QYAmountMagicTransformer.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYDecimalTransformer.h"
#include "foundation/QYExchangeTransformer.h"
#include "foundation/QYIBANTransformer.h"
#include "foundation/QYIntegerNumberTransformer.h"
#include "foundation/QYLongDateTransformer.h"
#include "foundation/QYNOTransformer.h"
#include "foundation/QYPercentTransformer.h"
#include "foundation/QYRelativeDateTransformer.h"
#include "foundation/QYShortDateTransformer.h"
#include "foundation/QYStringTransformer.h"
#include "foundation/QYUppercaseTransformer.h"
#include "foundation/QYYESTransformer.h"
#include "foundation/ScopedService.h"
#include "foundation/TransformerEnvironment.h"
#include "foundation/TransformerTextAnalysis.h"
#include "foundation/ValueTransformerRegistry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <typeinfo>

using testsupport::LogCapture;

namespace {

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QVariant dec(const char* text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

void setLocale(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    ASSERT_TRUE(U_SUCCESS(status));
}

struct FakeEnvironment : TransformerEnvironment
{
    bool mdy = false;
    QString code;
    QDateTime fixedNow{QDate(2026, 3, 15), QTime(10, 0)};

    bool dateFormatMDY() const override { return mdy; }
    QString currency() const override { return code; }
    QDateTime now() const override { return fixedNow; }
};

// Stands in for the finders of import: knows "EUR" and "€" (unresolved sign: the null marker),
// finds the date 1 June 2020 in any text with "June", and accepts IBANs by the mod-97 check.
struct FakeAnalysis : TransformerTextAnalysis
{
    mutable QString lastCurrencyText;
    mutable QString lastDefaultCurrency;
    mutable int dateCalls = 0;

    QList<QDateTime> findDatesInText(const QString& text, bool) const override
    {
        ++dateCalls;
        if (text.contains(u"June"))
            return {QDateTime(QDate(2020, 6, 1), QTime(15, 30))};
        return {};
    }
    QVariantList findInText(const QString& text, bool ocr, const QString& defaultCurrency) const override
    {
        EXPECT_FALSE(ocr);
        lastCurrencyText = text;
        lastDefaultCurrency = defaultCurrency;
        if (text.contains(u"EUR"))
            return {QVariantMap{{QStringLiteral("currencyCode"), QStringLiteral("EUR")}}};
        if (text.contains(u"€"))
            return {QVariantMap{{QStringLiteral("currencyCode"), QVariant::fromValue(nullptr)}}};
        if (text.contains(u"$"))
            return {QVariantMap{{QStringLiteral("sign"), QStringLiteral("$")}}};
        return {};
    }
    bool isValidIBAN(const QString& iban) const override
    {
        if (iban.size() < 5)
            return false;
        const QString moved = iban.mid(4) + iban.left(4);
        int rest = 0;
        for (QChar c : moved) {
            const int v = c.isDigit() ? c.digitValue() : c.unicode() - u'A' + 10;
            rest = (v >= 10 ? rest * 100 : rest * 10) + v;
            rest %= 97;
        }
        return rest == 1;
    }
};

class ValueTransformers : public ::testing::Test
{
protected:
    void SetUp() override { setLocale("en_US"); }

    std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
    std::shared_ptr<FakeAnalysis> analysis = std::make_shared<FakeAnalysis>();
    ScopedService<TransformerEnvironment> m_environmentGuard{environment};
    ScopedService<TransformerTextAnalysis> m_analysisGuard{analysis};
};

} // namespace

TEST_F(ValueTransformers, DecimalReader)
{
    struct Case
    {
        const char16_t* typed;
        const char* expected; // nullptr: none
    };
    const Case cases[] = {
        {u"1.234,56", "1234.56"},
        {u"1,234.56", "1234.56"},
        {u"1'234.56", "1234.56"},
        {u"1,5", "1.5"},
        {u"1,234", "1.234"},
        {u"EUR 12 000,00", "12000.00"},
        {u"-7,5", "-7.5"},
        {u"+3", "3"},
        {u"1.234.567,89", "1234567.89"},
        {u"  42  ", "42"},
        {u"total: 9,90 EUR", "9.90"},
        {u"abc", nullptr},
        {u"", nullptr},
        {u".", nullptr},
        {u"-", nullptr},
    };
    const QYAmountTransformer transformer;
    for (const auto& c : cases) {
        SCOPED_TRACE(s(c.typed).toStdString());
        const QVariant result = transformer.reverseTransformedValue(s(c.typed));
        if (!c.expected) {
            EXPECT_FALSE(result.isValid());
            continue;
        }
        ASSERT_EQ(result.metaType(), QMetaType::fromType<Decimal>());
        EXPECT_EQ(result.value<Decimal>(), Decimal::fromString(QString::fromLatin1(c.expected)));
    }
    EXPECT_FALSE(transformer.reverseTransformedValue(QVariant()).isValid());
}

TEST_F(ValueTransformers, DecimalTextFollowsTheLocale)
{
    EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(dec("1234.5")), s(u"1,234.50"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(dec("-0.5")), s(u"-0.50"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYExchangeTransformer>(dec("1.234567")), s(u"1.23457"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(QVariant()), QString());
    // Exact beyond double precision.
    EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(dec("12345678901234567.89")),
              s(u"12,345,678,901,234,567.89"));
    setLocale("de_DE");
    EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(dec("1234.5")), s(u"1.234,50"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYExchangeTransformer>(dec("0.9")), s(u"0,90000"));
}

TEST_F(ValueTransformers, AmountTextRoundsHalvesAwayFromZero)
{
    // As the amounts are rounded wherever they leave the program: a row and its sum agree.
    for (const auto& [value, text] :
         {std::pair{"10.005", u"10.01"}, std::pair{"-10.005", u"-10.01"}, std::pair{"0.125", u"0.13"},
          std::pair{"2.675", u"2.68"}, std::pair{"10.0049", u"10.00"}})
        EXPECT_EQ(ValueTransformer::transformedValue<QYAmountTransformer>(dec(value)), s(text)) << value;
}

TEST_F(ValueTransformers, DecimalTextOfOtherValuesIsReported)
{
    LogCapture capture;
    EXPECT_EQ(QYAmountTransformer().transformedValue(2.5), s(u"2.50"));
    EXPECT_EQ(QYAmountTransformer().transformedValue(7), s(u"7.00"));
    EXPECT_FALSE(QYAmountTransformer().transformedValue(s(u"abc")).isValid());
    EXPECT_EQ(capture.count(QStringLiteral("Only decimals supported\n\n\tExpr:  "), MuraLog::Warning), 3);
    capture.clear();
    QYAmountTransformer().transformedValue(dec("1"));
    EXPECT_EQ(capture.count(), 0);
}

TEST_F(ValueTransformers, Percent)
{
    const QYPercentTransformer percent;
    EXPECT_EQ(percent.reverseTransformedValue(s(u"19")).value<Decimal>(), Decimal::fromString(u"0.19"));
    EXPECT_EQ(percent.reverseTransformedValue(s(u"19,5 %")).value<Decimal>(), Decimal::fromString(u"0.195"));
    EXPECT_FALSE(percent.reverseTransformedValue(s(u"%")).isValid());
    EXPECT_EQ(percent.transformedValue(dec("0.19")), s(u"19.00%"));
    EXPECT_EQ(percent.transformedValue(dec("-0.19")), s(u"-19.00%"));
    EXPECT_EQ(percent.transformedValue(dec("0")), s(u"0.00%"));
    EXPECT_EQ(percent.transformedValue(QVariant()), QString());
}

TEST_F(ValueTransformers, AmountReaderPicksTheCurrency)
{
    environment->code = QStringLiteral("CHF");
    const QYAmountMagicTransformer magic;

    const QVariant withCode = magic.reverseTransformedValue(s(u"EUR 12,50"));
    ASSERT_EQ(withCode.metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_EQ(withCode.toMap().value(QStringLiteral("value")).value<Decimal>(), Decimal::fromString(u"12.50"));
    EXPECT_EQ(withCode.toMap().value(QStringLiteral("currencyCode")), s(u"EUR"));
    EXPECT_EQ(analysis->lastCurrencyText, s(u"EUR 12,50"));
    EXPECT_EQ(analysis->lastDefaultCurrency, s(u"CHF"));

    // The finder's null marker for an unresolved sign is passed on as it is.
    const QVariantMap unresolved = magic.reverseTransformedValue(s(u"3 €")).toMap();
    ASSERT_TRUE(unresolved.contains(QStringLiteral("currencyCode")));
    EXPECT_EQ(unresolved.value(QStringLiteral("currencyCode")).metaType(), QMetaType::fromType<std::nullptr_t>());

    // An entry without a code, no entry, or no number at all.
    EXPECT_EQ(magic.reverseTransformedValue(s(u"$ 4")).metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(magic.reverseTransformedValue(s(u"4")).value<Decimal>(), Decimal(4));
    EXPECT_FALSE(magic.reverseTransformedValue(s(u"EUR")).isValid());

    // Shown as the amount, from a map or a bare amount.
    EXPECT_EQ(magic.transformedValue(withCode), s(u"12.50"));
    EXPECT_EQ(magic.transformedValue(dec("3")), s(u"3.00"));
}

TEST_F(ValueTransformers, AmountWithDefaultCurrency)
{
    setLocale("de_DE");
    environment->code = QStringLiteral("EUR");
    const QYAmountDefaultCurrencyTransformer transformer;
    EXPECT_EQ(transformer.transformedValue(dec("12.5")), s(u"EUR\u00A012,50"));
    EXPECT_EQ(transformer.transformedValue(QVariant()), s(u"EUR\u00A0"));
    EXPECT_EQ(transformer.transformedValue(s(u"abc")), QString());
    environment->code.clear();
    EXPECT_EQ(transformer.transformedValue(dec("12.5")), s(u"12,50"));
}

TEST_F(ValueTransformers, DateReader)
{
    struct Case
    {
        bool mdy;
        const char16_t* typed;
        QDate expected; // invalid: none
    };
    const Case cases[] = {
        {false, u"3.4.2025", QDate(2025, 4, 3)},
        {false, u"3/4/25", QDate(2025, 4, 3)},
        {false, u"15", QDate(2026, 3, 15)},
        {false, u" 20.3", QDate(2026, 3, 20)},
        {false, u"22.3", QDate(2026, 3, 22)}, // 7 days ahead: this year
        {false, u"23.3", QDate(2025, 3, 23)}, // 8 days ahead: last year
        {false, u"30.3", QDate(2025, 3, 30)},
        {false, u"1 - 2 - 46", QDate(2046, 2, 1)},
        {false, u"1.2.47", QDate(1947, 2, 1)},
        {false, u"1.2.100", QDate(2000, 2, 1)},
        {false, u"1`2'2024", QDate(2024, 2, 1)},
        {false, u"Invoice\n3.4.2025", QDate(2025, 4, 3)}, // read from the first line that starts with digits
        {false, u"2025-04-03", QDate(2025, 4, 3)},        // ISO form before the short forms
        {true, u"3/15", QDate(2026, 3, 15)},
        {true, u"4/3", QDate(2025, 4, 3)},
        {true, u"12/31/2025", QDate(2025, 12, 31)},
        {false, u"0.3.2026", QDate()},
        {false, u"31.2.2026", QDate()}, // not rolled over into March
        {false, u"3.13.2026", QDate()},
        {false, u"abc", QDate()},
        {false, u"99999999999.1", QDate()},
    };
    const QYShortDateTransformer transformer;
    for (const auto& c : cases) {
        SCOPED_TRACE(s(c.typed).toStdString());
        environment->mdy = c.mdy;
        const QVariant result = transformer.reverseTransformedValue(s(c.typed));
        if (!c.expected.isValid()) {
            EXPECT_FALSE(result.isValid());
            continue;
        }
        ASSERT_EQ(result.metaType(), QMetaType::fromType<QDateTime>());
        EXPECT_EQ(result.toDateTime(), c.expected.startOfDay());
    }
    EXPECT_FALSE(transformer.reverseTransformedValue(QVariant()).isValid());
}

TEST_F(ValueTransformers, DateReaderFallsBackToTheDateFinder)
{
    const QYLongDateTransformer transformer;
    EXPECT_EQ(transformer.reverseTransformedValue(s(u"0.3. June")).toDateTime(), QDate(2020, 6, 1).startOfDay());
    EXPECT_EQ(transformer.reverseTransformedValue(s(u"Day 1 June")).toDateTime(), QDate(2020, 6, 1).startOfDay());
    const int calls = analysis->dateCalls;
    EXPECT_TRUE(transformer.reverseTransformedValue(s(u"1.6.")).isValid());
    EXPECT_EQ(analysis->dateCalls, calls); // the short form needed no finder
}

TEST_F(ValueTransformers, DateReaderWithoutLibraryIsDayFirst)
{
    ScopedService<TransformerEnvironment> noLibrary{nullptr};
    ScopedService<TransformerTextAnalysis> noImport{nullptr};
    EXPECT_EQ(QYShortDateTransformer().reverseTransformedValue(s(u"3/4/2025")).toDateTime(),
              QDate(2025, 4, 3).startOfDay());
    EXPECT_FALSE(QYShortDateTransformer().reverseTransformedValue(s(u"March")).isValid());
}

TEST_F(ValueTransformers, DateText)
{
    const QDateTime moment(QDate(2026, 3, 15), QTime(14, 5));
    EXPECT_EQ(ValueTransformer::transformedValue<QYShortDateTransformer>(moment), s(u"3/15/26"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYShortDateTransformer>(QDate(2026, 3, 15)), s(u"3/15/26"));
    const QString longText = ValueTransformer::transformedValue<QYLongDateTransformer>(moment).toString();
    EXPECT_TRUE(longText.startsWith(s(u"Sunday, March 15, 2026"))) << longText.toStdString();
    EXPECT_TRUE(longText.contains(s(u"2:05:00"))) << longText.toStdString();
    for (const QVariant& notADate : {QVariant(), QVariant(s(u"2026-03-15")), QVariant(42), QVariant(QDateTime())})
        EXPECT_EQ(ValueTransformer::transformedValue<QYShortDateTransformer>(notADate), QString());
    // One transformer kept across a change of the locale follows it.
    const QYShortDateTransformer kept;
    EXPECT_EQ(kept.transformedValue(moment), s(u"3/15/26"));
    setLocale("de_DE");
    EXPECT_EQ(ValueTransformer::transformedValue<QYShortDateTransformer>(moment), s(u"15.03.26"));
    EXPECT_EQ(kept.transformedValue(moment), s(u"15.03.26"));
    EXPECT_TRUE(QYLongDateTransformer().transformedValue(moment).toString().startsWith(s(u"Sonntag, 15. März 2026")));
}

TEST_F(ValueTransformers, RelativeDateText)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(ValueTransformer::transformedValue<QYRelativeDateTransformer>(now).toString().toLower(), s(u"today"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYRelativeDateTransformer>(now.addDays(-1)).toString().toLower(),
              s(u"yesterday"));
    EXPECT_EQ(ValueTransformer::transformedValue<QYRelativeDateTransformer>(QDate(2020, 6, 1)), s(u"Jun 1, 2020"));
    setLocale("de_DE");
    EXPECT_EQ(ValueTransformer::transformedValue<QYRelativeDateTransformer>(now).toString(), s(u"heute"));
    EXPECT_FALSE(ValueTransformer::transformedValue<QYRelativeDateTransformer>(s(u"x")).isValid());
}

TEST_F(ValueTransformers, IBAN)
{
    const QYIBANTransformer iban;
    EXPECT_EQ(iban.transformedValue(s(u" de89 3704\t0044 0532 0130 00")), s(u"DE89370400440532013000"));
    EXPECT_EQ(iban.reverseTransformedValue(s(u"de89 3704 0044 0532 0130 00")), s(u"DE89370400440532013000"));
    EXPECT_EQ(iban.reverseTransformedValue(s(u"de89 3704 0044 0532 0130 01")), QString());
    ScopedService<TransformerTextAnalysis> noImport{nullptr};
    EXPECT_EQ(iban.reverseTransformedValue(s(u"DE89370400440532013000")), QString());
}

TEST_F(ValueTransformers, TextIntegerAndTruth)
{
    const QYIntegerNumberTransformer integer;
    struct Case
    {
        QVariant typed;
        qint64 expected;
    };
    const Case cases[] = {
        {s(u"abc"), 0},
        {QVariant(), 0},
        {s(u"12abc"), 12},
        {s(u"  -7"), -7},
        {s(u"+5"), 5},
        {dec("3.9"), 3},
        {s(u"99999999999"), 99999999999},
    };
    for (const auto& c : cases) {
        const QVariant result = integer.reverseTransformedValue(c.typed);
        EXPECT_EQ(result.metaType(), QMetaType::fromType<qint64>());
        EXPECT_EQ(result.toLongLong(), c.expected) << c.typed.toString().toStdString();
    }
    EXPECT_EQ(integer.transformedValue(42), s(u"42"));

    EXPECT_EQ(QYNOTransformer().transformedValue(QVariant()), true);
    EXPECT_EQ(QYYESTransformer().transformedValue(QVariant()), false);
    for (const QVariant& yes :
         {QVariant(true), QVariant(2), QVariant(s(u"Yes")), QVariant(s(u" t")), QVariant(s(u"007")), dec("0.5")})
        EXPECT_EQ(QYYESTransformer().transformedValue(yes), true) << yes.toString().toStdString();
    for (const QVariant& no :
         {QVariant(false), QVariant(0), QVariant(s(u"no")), QVariant(s(u"0")), QVariant(s(u"")), dec("0")})
        EXPECT_EQ(QYNOTransformer().transformedValue(no), true) << no.toString().toStdString();
    EXPECT_EQ(QYUppercaseTransformer().transformedValue(s(u"straße")), s(u"STRASSE"));
    EXPECT_FALSE(QYUppercaseTransformer().allowsReverseTransformation());
}

TEST_F(ValueTransformers, RegistryByName)
{
    // Every name bindings use resolves to a fresh instance of the class of that name.
    struct Entry
    {
        const char16_t* name;
        const std::type_info& type;
    };
    const Entry entries[] = {
        {u"QYAmountDefaultCurrencyTransformer", typeid(QYAmountDefaultCurrencyTransformer)},
        {u"QYAmountMagicTransformer", typeid(QYAmountMagicTransformer)},
        {u"QYAmountTransformer", typeid(QYAmountTransformer)},
        {u"QYDecimalTransformer", typeid(QYDecimalTransformer)},
        {u"QYExchangeTransformer", typeid(QYExchangeTransformer)},
        {u"QYIBANTransformer", typeid(QYIBANTransformer)},
        {u"QYIntegerNumberTransformer", typeid(QYIntegerNumberTransformer)},
        {u"QYLongDateTransformer", typeid(QYLongDateTransformer)},
        {u"QYNOTransformer", typeid(QYNOTransformer)},
        {u"QYPercentTransformer", typeid(QYPercentTransformer)},
        {u"QYRelativeDateTransformer", typeid(QYRelativeDateTransformer)},
        {u"QYShortDateTransformer", typeid(QYShortDateTransformer)},
        {u"QYStringTransformer", typeid(QYStringTransformer)},
        {u"QYUppercaseTransformer", typeid(QYUppercaseTransformer)},
        {u"QYYESTransformer", typeid(QYYESTransformer)},
    };
    QStringList expected;
    for (const Entry& e : entries) {
        expected.append(s(e.name));
        const auto first = ValueTransformerRegistry::transformerForName(s(e.name));
        const auto second = ValueTransformerRegistry::transformerForName(s(e.name));
        ASSERT_TRUE(first && second) << s(e.name).toStdString();
        const ValueTransformer& instance = *first;
        EXPECT_EQ(typeid(instance), e.type) << s(e.name).toStdString();
        EXPECT_NE(first.get(), second.get());
    }
    EXPECT_EQ(ValueTransformerRegistry::registeredNames(), expected);

    const auto amount = ValueTransformerRegistry::transformerForName(s(u"QYAmountTransformer"));
    EXPECT_EQ(amount->transformedValue(dec("1")), s(u"1.00"));
    EXPECT_EQ(ValueTransformerRegistry::transformerForName(s(u"QYNoSuchTransformer")), nullptr);

    ValueTransformerRegistry::registerTransformer(s(u"TestEchoTransformer"),
                                                  [] { return std::make_unique<ValueTransformer>(); });
    const auto echo = ValueTransformerRegistry::transformerForName(s(u"TestEchoTransformer"));
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->transformedValue(5), 5);
}
