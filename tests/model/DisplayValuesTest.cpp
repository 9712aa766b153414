/*
 * Checks the numbers, dates, texts and icon names that a document derives for display. The tests
 * change stored attributes on one document step by step and read the derived value after each
 * change, so a later check often builds on values set earlier. Some results also depend on the
 * settings record, the workspace currency or an open library.
 */
#include "ModelFixture.h"

#include "foundation/DateUtils.h"

#include <QLocale>

using namespace modeltest;

using DisplayValues = ModelTest;

TEST_F(DisplayValues, ReferenceNumber)
{
    struct Case
    {
        QString name;
        qint64 number;
    };
    // The last run of digits counts: R-2024-0042 gives 42 and A1B2 gives 2. A number too large for
    // qint64, like the one with 20 digits, gives 0, just as a name without digits does.
    const Case cases[] = {
        {u"R-2024-0042"_qs, 42},
        {u"2024-17b"_qs, 17},
        {u"Invoice"_qs, 0},
        {u"000"_qs, 0},
        {u"  RE 0042 "_qs, 42},
        {u"A1B2"_qs, 2},
        {u"12345678901234567890"_qs, 0},
        {u"7"_qs, 7},
        {u""_qs, 0},
    };
    DocumentSchema* d = newDocument();
    EXPECT_EQ(d->referenceNumber(), 0);
    for (const Case& c : cases) {
        d->setValue(u"name"_qs, c.name);
        EXPECT_EQ(d->referenceNumber(), c.number) << c.name.toStdString();
    }
}

TEST_F(DisplayValues, DayDate)
{
    DocumentSchema* d = newDocument();
    const QDateTime late = QDateTime(QDate(2024, 3, 15), QTime(23, 59));
    d->setDayDate(late);
    EXPECT_EQ(d->dayDate(), mura::dayTabrino(late));
    // The time of day is dropped, so 23:59 and 00:01 on 15 March give the same value.
    EXPECT_EQ(d->dayDate(), mura::dayTabrino(QDateTime(QDate(2024, 3, 15), QTime(0, 1))));
    d->setDayDate(QDateTime());
    EXPECT_FALSE(d->dayDate().isValid());
}

TEST_F(DisplayValues, SignificantDate)
{
    DocumentSchema* d = newDocument();
    const QDateTime date = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    const QDateTime paid = QDateTime(QDate(2024, 2, 9), QTime(0, 0));
    d->setValue(u"date"_qs, date);
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    EXPECT_EQ(d->significantDate(), date);
    d->setValue(u"paymentDate"_qs, paid);
    EXPECT_EQ(d->significantDate(), date) << "flag off";
    // The payment date wins only if the flag is set, the date is present and a library is open.
    // The steps below take away the date and then the library.
    settings->setValue(u"sPaymentDateSignificant"_qs, true);
    EXPECT_EQ(d->significantDate(), paid);
    d->setValue(u"paymentDate"_qs, QVariant());
    EXPECT_EQ(d->significantDate(), date);
    library->open = false;
    d->setValue(u"paymentDate"_qs, paid);
    EXPECT_EQ(d->significantDate(), date) << "no open library";
}

TEST_F(DisplayValues, AmountTexts)
{
    // The texts follow the default locale, which is shared by the whole process, so it is kept
    // here and put back at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(u"en_US"_qs));
    workspace->setDefaultCurrency(u"EUR"_qs);
    DocumentSchema* d = newDocument();
    d->setValue(u"currencyCode"_qs, u"USD"_qs);
    d->setValue(u"gross"_qs, QVariant::fromValue(Decimal(100)));
    d->setValue(u"amount"_qs, QVariant::fromValue(dec("92.40")));
    d->setValue(u"exchangeRate"_qs, QVariant::fromValue(dec("0.924")));
    const QString nbsp = QStringLiteral("\u00a0");
    // The converted part shows the stored amount in the workspace currency.
    EXPECT_EQ(d->grossWithAllCurrenciesString(),
              u"USD"_qs + nbsp + u"100.00"_qs + u" \u2192 "_qs + u"EUR"_qs + nbsp + u"92.40"_qs);
    // In the workspace currency the arrow and the second amount disappear, although amount still
    // holds 92.40.
    d->setValue(u"currencyCode"_qs, u"EUR"_qs);
    EXPECT_EQ(d->grossWithAllCurrenciesString(), u"EUR"_qs + nbsp + u"100.00"_qs);
    d->setValue(u"gross"_qs, QVariant());
    d->setValue(u"currencyCode"_qs, QVariant());
    // Question marks replace a missing currency code, and a missing gross leaves nothing after the
    // space.
    EXPECT_EQ(d->grossWithCurrencyString(), u"???"_qs + nbsp);

    // Once the record is a plain document, its amount texts are null, not just empty.
    d->setZqIsDocument(true);
    for (const QString& text :
         {d->taxString(), d->grossString(), d->netString(), d->amountString(), d->grossWithCurrencyString(),
          d->netWithCurrencyString(), d->amountWithCurrencyString(), d->grossWithAllCurrenciesString()})
        EXPECT_TRUE(text.isNull());
    // The checks above are EXPECTs, which do not leave the test, so this line is reached. A
    // failing ASSERT would leave en_US set for later tests.
    QLocale::setDefault(saved);
}

TEST_F(DisplayValues, FlagsIconsAndSourceUrl)
{
    DocumentSchema* d = newDocument();
    // A credit flag without a value counts as a debit.
    d->setValue(u"credit"_qs, QVariant());
    EXPECT_EQ(d->creditImageName(), u"ListDebit"_qs);
    d->setValue(u"credit"_qs, true);
    EXPECT_EQ(d->creditImageName(), u"ListCredit"_qs);
    EXPECT_TRUE(d->flagImageName().isNull());
    d->setValue(u"star"_qs, true);
    EXPECT_EQ(d->flagImageName(), u"ListStar"_qs);

    // A positive gross is set first, so that the credit flag alone decides the next check.
    d->setValue(u"gross"_qs, QVariant::fromValue(dec("12.30")));
    EXPECT_FALSE(d->hasBankPaymentData()) << "credits are never paid by transfer";
    d->setValue(u"credit"_qs, false);
    EXPECT_TRUE(d->hasBankPaymentData());
    d->setValue(u"gross"_qs, QVariant::fromValue(Decimal(0)));
    EXPECT_FALSE(d->hasBankPaymentData());

    d->setValue(u"urlString"_qs, u"file:///tmp/a.pdf"_qs);
    EXPECT_EQ(d->originalSourceFileURL(), QUrl(u"file:///tmp/a.pdf"_qs));
    // QUrl lowers the scheme when it parses, so FILE: can only be refused by looking at the stored
    // text.
    for (const QString& text : {u"https://example.com/a.pdf"_qs, u"FILE:///tmp/a.pdf"_qs}) {
        d->setValue(u"urlString"_qs, text);
        EXPECT_TRUE(d->originalSourceFileURL().isEmpty()) << text.toStdString();
    }
    // Being a document takes precedence over credit or debit.
    d->setZqIsDocument(true);
    EXPECT_EQ(d->creditImageName(), u"ListDocument"_qs);
}

TEST_F(DisplayValues, YearOfCreation)
{
    DocumentSchema* d = newDocument();
    d->setValue(u"dateCreated"_qs, QDateTime(QDate(2023, 12, 31), QTime(12, 0)));
    EXPECT_EQ(d->year(), 2023);
}
