/*
 * Checks the money side of a DocumentSchema: currency code cleanup, net, tax and signed figures,
 * their conversion to the library's default currency, and when an exchange rate is requested. Most
 * tests build a receipt through the fixture's helper, which writes raw values with setValue, and
 * then read the derived values back through the getters. Raw writes set up a state, while the zq
 * setters are what is tested where normalising, ignoring a write or requesting a rate matters. An
 * empty result means "no value" and is kept distinct from zero throughout.
 */
#include "ModelFixture.h"

#include "support/LogCapture.h"

using namespace modeltest;

class Amounts : public ModelTest
{
protected:
    // A receipt in `currency` in a library whose default currency is EUR.
    DocumentSchema* receipt(const QString& currency, const char* gross, const char* tax)
    {
        workspace->setDefaultCurrency(u"EUR"_qs);
        DocumentSchema* d = newDocument();
        // Written raw, so the code is stored as given, without the cleanup and fallback warning of
        // setZqCurrencyCode.
        d->setValue(u"currencyCode"_qs, currency);
        d->setValue(u"gross"_qs, QVariant::fromValue(dec(gross)));
        // A null tax leaves the field unset, which differs from a stored "0": signed tax, for one,
        // then stays empty.
        if (tax)
            d->setValue(u"tax"_qs, QVariant::fromValue(dec(tax)));
        return d;
    }
};

TEST_F(Amounts, CurrencyCodeSetter)
{
    struct Case
    {
        QString typed;
        QString stored;
        bool warns;
    };
    // Known signs and names are mapped to a code with a warning. Other input is just trimmed and
    // upper-cased, silently, even if it is no real code, as "Franken" shows. Trimming comes before
    // the lookup, so " euro" still ends up as EUR.
    const Case cases[] = {
        {u"Euro"_qs, u"EUR"_qs, true},
        {u"€"_qs, u"EUR"_qs, true},
        {u"$"_qs, u"USD"_qs, true},
        {u"US$"_qs, u"USD"_qs, true},
        {u"SFr"_qs, u"CHF"_qs, true},
        {u"DM"_qs, u"DEM"_qs, true},
        {u"£"_qs, u"GBP"_qs, true},
        {u"a$"_qs, u"AUD"_qs, true},
        {u"usd"_qs, u"USD"_qs, false},
        {u"chf"_qs, u"CHF"_qs, false},
        {u"Franken"_qs, u"FRANKEN"_qs, false},
        // Blanks around a code would never match a currency again.
        {u" eur "_qs, u"EUR"_qs, false},
        {u" euro"_qs, u"EUR"_qs, true},
    };
    DocumentSchema* document = newDocument();
    for (const Case& c : cases) {
        // A fresh capture for each row, so a warning logged by an earlier row cannot count for
        // this one.
        testsupport::LogCapture log;
        document->setZqCurrencyCode(c.typed);
        EXPECT_EQ(document->zqCurrencyCode(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(log.contains(u"Using fallback for currency code. Sample: "_qs, MuraLog::Warning), c.warns)
            << c.typed.toStdString();
    }
    // The last row left EUR behind, so reading CHF proves that a null code takes the workspace
    // default instead of keeping the old value.
    workspace->setDefaultCurrency(u"CHF"_qs);
    document->setZqCurrencyCode(QString());
    EXPECT_EQ(document->zqCurrencyCode(), u"CHF"_qs);
}

TEST_F(Amounts, DefaultCurrencyReceiptUsesStoredValues)
{
    DocumentSchema* d = receipt(u"EUR"_qs, "119", "19");
    // Decoys: in the default currency both must be ignored. If they were used, the amount would be
    // 1 and the net 100 * 3 = 300.
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("1")));
    d->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("3")));
    EXPECT_TRUE(d->isDefaultCurrency());
    EXPECT_EQ(d->net(), Decimal(100));
    EXPECT_EQ(d->amountNormalized(), Decimal(119));
    EXPECT_EQ(d->netNormalized(), Decimal(100));
    EXPECT_EQ(d->taxNormalized(), Decimal(19));
    EXPECT_EQ(d->exchangeRateNormalized(), Decimal(1));
}

TEST_F(Amounts, ForeignCurrencyReceiptConvertsNet)
{
    DocumentSchema* d = receipt(u"USD"_qs, "119", "19");
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("109.98")));
    d->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("0.924")));
    // Net is 119 - 19 = 100, times 0.924 is 92.4. Tax is the rest of the stored amount, 109.98 -
    // 92.4 = 17.58, and not 19 * 0.924 = 17.556, so net and tax always add up to the amount.
    EXPECT_EQ(d->netNormalized(), dec("92.4"));
    EXPECT_EQ(d->taxNormalized(), dec("17.58"));
    EXPECT_EQ(d->amountNormalized(), dec("109.98"));

    // Unrounded conversion: the remainder is what lies between amount and converted net.
    d->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("0.33333")));
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("33.333")));
    // 100 * 0.33333 is exactly 33.333. Rounding to cents would give 33.33 and leave a false tax of
    // 0.003.
    EXPECT_EQ(d->netNormalized(), dec("33.333"));
    EXPECT_FALSE(d->taxNormalized()) << "a remainder of exactly 0 is nothing";
}

TEST_F(Amounts, ForeignReceiptWithoutRateHasNoLibraryCurrencyValues)
{
    // Half of a conversion is none: the foreign figure never passes for one in the library's currency.
    struct Case
    {
        // A null pointer stands for an unset value; the rows cover both missing, rate missing and
        // amount missing.
        const char* amount;
        const char* rate;
    } cases[] = {{nullptr, nullptr}, {"109.98", nullptr}, {nullptr, "0.924"}};
    for (const Case& c : cases) {
        DocumentSchema* d = receipt(u"SEK"_qs, "2416.16", "483.23");
        // With a direction set, the signed getters can be empty only because the conversion is.
        d->setValue(u"credit"_qs, false);
        d->setValue(u"amount"_qs, c.amount ? QVariant::fromValue(dec(c.amount)) : QVariant());
        d->setValue(u"exchangeRate"_qs, c.rate ? QVariant::fromValue(dec(c.rate)) : QVariant());
        const std::string label = std::string(c.amount ? c.amount : "-") + " / " + (c.rate ? c.rate : "-");
        EXPECT_FALSE(d->amountNormalized()) << label;
        EXPECT_FALSE(d->netNormalized()) << label;
        EXPECT_FALSE(d->taxNormalized()) << label;
        EXPECT_FALSE(d->signedNetNormalized()) << label;
        EXPECT_FALSE(d->signedAmountNormalized()) << label;
        EXPECT_TRUE(d->lacksExchangeRate()) << label;
        EXPECT_EQ(d->zqGross(), dec("2416.16")) << "its own figures stay";
    }
    EXPECT_FALSE(receipt(u"SEK"_qs, "2416.16", nullptr)->exchangeRateNormalized()) << "no rate is not 1";
    EXPECT_FALSE(receipt(u"SEK"_qs, "0", nullptr)->lacksExchangeRate()) << "nothing to leave out";
    EXPECT_FALSE(receipt(u"EUR"_qs, "10", nullptr)->lacksExchangeRate());
    DocumentSchema* plain = receipt(u"SEK"_qs, "10", nullptr);
    plain->setZqIsDocument(true);
    EXPECT_FALSE(plain->lacksExchangeRate()) << "a plain document is summed nowhere";
}

TEST_F(Amounts, NetRules)
{
    // A gross of zero yields no net at all, whereas a zero or missing tax simply leaves net equal
    // to gross.
    EXPECT_FALSE(receipt(u"EUR"_qs, "0", "0")->net());
    EXPECT_EQ(receipt(u"EUR"_qs, "100", "0")->net(), Decimal(100));
    EXPECT_EQ(receipt(u"EUR"_qs, "100", nullptr)->net(), Decimal(100));
    EXPECT_EQ(receipt(u"EUR"_qs, "100.10", "0.10")->net(), Decimal(100));
    EXPECT_FALSE(newDocument()->net());
}

TEST_F(Amounts, SignFollowsCredit)
{
    DocumentSchema* d = receipt(u"EUR"_qs, "50", nullptr);
    d->setValue(u"credit"_qs, false);
    EXPECT_EQ(d->signedGross(), Decimal(-50));
    EXPECT_EQ(d->signedAmountNormalized(), Decimal(-50));
    d->setValue(u"credit"_qs, true);
    EXPECT_EQ(d->signedGross(), Decimal(50));
    d->setValue(u"credit"_qs, QVariant());
    EXPECT_EQ(d->signedGross(), Decimal(50)) << "a receipt without direction counts as income";
    // No tax was stored, so there is nothing to sign; the result is empty, not 0.
    EXPECT_FALSE(d->signedTax());
}

TEST_F(Amounts, DocumentsHideReceiptValues)
{
    DocumentSchema* d = receipt(u"EUR"_qs, "119", "19");
    d->setZqIsDocument(true);
    EXPECT_TRUE(d->zqIsDocument());
    EXPECT_FALSE(d->zqReadIsReceipt());
    EXPECT_FALSE(d->amountNormalized());
    EXPECT_FALSE(d->netNormalized());
    EXPECT_FALSE(d->taxNormalized());
    EXPECT_FALSE(d->exchangeRateNormalized());
    EXPECT_FALSE(d->zqGross());
    EXPECT_FALSE(d->zqReadIsCredit());
    EXPECT_TRUE(d->currencyString().isNull());
    EXPECT_TRUE(d->zqReadCurrencyCode().isNull());
    // Unlike the getters above, net() does not check for a plain document: 119 - 19 = 100.
    EXPECT_EQ(d->net(), Decimal(100)) << "net still computes from the stored values";

    d->setZqGross(Decimal(5));
    // Read raw, because zqGross() is empty for a plain document and could not show whether 5 had
    // been stored.
    EXPECT_EQ(d->decimalValue(u"gross"_qs), Decimal(119)) << "receipt-only writes are ignored";

    // Giving a direction turns the document back into a receipt, and the untouched gross of 119
    // becomes visible again.
    d->setZqIsCredit(true);
    EXPECT_TRUE(d->zqReadIsReceipt());
    EXPECT_EQ(d->zqReadIsCredit(), true);
    EXPECT_EQ(d->zqGross(), Decimal(119));
}

TEST_F(Amounts, CurrencyTexts)
{
    DocumentSchema* d = newDocument();
    // Null and empty codes both show the placeholder; a plain document returns a null string
    // instead.
    d->setValue(u"currencyCode"_qs, QVariant());
    EXPECT_EQ(d->currencyString(), u"???"_qs);
    EXPECT_FALSE(d->isDefaultCurrency());
    d->setValue(u"currencyCode"_qs, u""_qs);
    EXPECT_EQ(d->currencyString(), u"???"_qs);
}

TEST_F(Amounts, GrossMagic)
{
    DocumentSchema* d = receipt(u"EUR"_qs, "10", nullptr);
    d->setGrossMagic(QVariant::fromValue(dec("12.5")));
    EXPECT_EQ(d->grossMagic(), QVariant::fromValue(dec("12.5")));

    // A map sets gross and currency together, and its code is normalised too: "usd" is stored as
    // USD.
    d->setGrossMagic(QVariantMap{{u"value"_qs, QVariant::fromValue(dec("7"))}, {u"currencyCode"_qs, u"usd"_qs}});
    EXPECT_EQ(d->decimalValue(u"gross"_qs), Decimal(7));
    EXPECT_EQ(d->zqCurrencyCode(), u"USD"_qs);

    // An amount whose currency sign could not be resolved keeps the document's currency.
    d->setGrossMagic(
        QVariantMap{{u"value"_qs, QVariant::fromValue(dec("8"))}, {u"currencyCode"_qs, QVariant::fromValue(nullptr)}});
    EXPECT_EQ(d->decimalValue(u"gross"_qs), Decimal(8));
    EXPECT_EQ(d->zqCurrencyCode(), u"USD"_qs);
    // A map without a value clears the gross but leaves the currency alone.
    d->setGrossMagic(QVariantMap());
    EXPECT_FALSE(d->decimalValue(u"gross"_qs));
    EXPECT_EQ(d->zqCurrencyCode(), u"USD"_qs);

    // Text is not parsed as a number: the gross was just cleared and stays empty instead of
    // becoming 12.
    d->setGrossMagic(u"12"_qs);
    EXPECT_FALSE(d->grossMagic().isValid());
}

// Only a saved, changed, not busy receipt in a foreign currency asks for a rate.
TEST_F(Amounts, ExchangeRateRequests)
{
    DocumentSchema* d = receipt(u"EUR"_qs, "10", nullptr);
    d->setZqCurrencyCode(u"USD"_qs);
    EXPECT_EQ(library->exchangeRequests, 0) << "never saved";
    // The counts below depend on the receipt being saved, so a failed save ends the test here.
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    // The counter is cumulative: changing currency, gross and date through their setters adds one
    // request each.
    d->setZqCurrencyCode(u"CHF"_qs);
    EXPECT_EQ(library->exchangeRequests, 1);
    d->setZqGross(Decimal(20));
    EXPECT_EQ(library->exchangeRequests, 2);
    d->setDayDate(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(library->exchangeRequests, 3);
    d->setZqCurrencyCode(u"EUR"_qs);
    EXPECT_EQ(library->exchangeRequests, 3) << "the default currency needs no rate";

    // The raw write makes the currency foreign again without a request, so busy is the one thing
    // left to hold back the gross change.
    d->setValue(u"currencyCode"_qs, u"USD"_qs);
    d->setValue(u"busy"_qs, true);
    d->setZqGross(Decimal(30));
    EXPECT_EQ(library->exchangeRequests, 3) << "busy";
}
