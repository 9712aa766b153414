#include "detail/EpcPayload.h"
#include "detail/PaymentReason.h"
#include "detail/SepaTransfer.h"

#include <gtest/gtest.h>

#include <QDomDocument>

namespace {

const QString kDebitorIban = QStringLiteral("DE89 3704 0044 0532 0130 00");
const QString kCreditorIban = QStringLiteral("AT611904300234573201");

TEST(PaymentReason, KeepsOnlyTheBankCharacterSet)
{
    struct Case
    {
        QString in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {QStringLiteral("Invoice 17/2024 (ref: A-9)"), QStringLiteral("Invoice 17/2024 (ref: A-9)")},
        {QStringLiteral("Rechnung f\u00FCr M\u00FCller \u00A3 & \u00DF"),
         QStringLiteral("Rechnung f\u00FCr M\u00FCller \u00A3 & \u00DF")},
        {QStringLiteral("line one\nline\ttwo"), QStringLiteral("line one line two")},
        {QStringLiteral("\u0142\u00F8\u20AC x"), QStringLiteral("    x")}, // other accents and the euro sign
        {QStringLiteral("\u20AC\u20AC\n\t"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaymentReason::normalize(c.in), c.out) << c.in.toStdString();
}

TEST(PaymentReason, FourLinesOf35)
{
    const QString letters36 = QString(36, u'a');
    QStringList lines = PaymentReason::splitInto4Lines(letters36);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString(35, u'a')); // a rest of one character is dropped
    EXPECT_EQ(lines[1], QString());

    lines = PaymentReason::splitInto4Lines(QString(37, u'b'));
    EXPECT_EQ(lines[1], QStringLiteral("bb"));

    // 140 characters at most, whatever the input's length.
    lines = PaymentReason::splitInto4Lines(QString(200, u'c'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], QString(35, u'c'));

    // Each line starts a new entry; more pieces than four are appended.
    lines = PaymentReason::splitInto4Lines(QStringLiteral("ab\nx\ncd\nef\ngh\nij"));
    EXPECT_EQ(lines, QStringList({u"ab"_qs, u"cd"_qs, u"ef"_qs, u"gh"_qs, u"ij"_qs}));

    EXPECT_EQ(PaymentReason::splitInto4Lines(QString()), QStringList(4));
}

SepaPayment samplePayment()
{
    SepaPayment p;
    p.debitorName = QStringLiteral("Anna Beispiel");
    p.debitorIban = kDebitorIban;
    p.debitorBic = QStringLiteral("COBADEFFXXX");
    p.creditorName = QStringLiteral("Acme & Sons <GmbH>");
    p.creditorIban = kCreditorIban;
    p.amount = Decimal::fromString(u"1234.5");
    p.currency = QStringLiteral("EUR");
    p.defaultCurrency = QStringLiteral("EUR");
    p.reason = QStringLiteral("Invoice 17 __DEBITOR_IBAN__");
    return p;
}

QString sepaXml(const SepaPayment& payment)
{
    int next = 0;
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 30, 15), Qt::LocalTime);
    auto result = SepaTransfer::xml(payment, now, [&] { return QStringLiteral("id%1").arg(++next); });
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : QString();
}

QString element(const QDomDocument& doc, const QString& name, int index = 0)
{
    return doc.elementsByTagName(name).at(index).toElement().text();
}

TEST(SepaTransfer, FillsTheTemplateWithEscapedCheckedValues)
{
    const QString xml = sepaXml(samplePayment());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml, true)) << xml.toStdString();
    EXPECT_EQ(doc.documentElement().namespaceURI(), u"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03");
    EXPECT_EQ(element(doc, u"MsgId"_qs), u"id1");
    EXPECT_EQ(element(doc, u"EndToEndId"_qs), u"id4");
    EXPECT_EQ(element(doc, u"InstdAmt"_qs), u"1234.50");
    EXPECT_EQ(doc.elementsByTagName(u"InstdAmt"_qs).at(0).toElement().attribute(u"Ccy"_qs), u"EUR");
    EXPECT_EQ(element(doc, u"CtrlSum"_qs), u"1234.50");
    EXPECT_EQ(element(doc, u"Nm"_qs, 2), u"Acme & Sons <GmbH>");
    EXPECT_EQ(element(doc, u"IBAN"_qs, 0), u"DE89370400440532013000");
    EXPECT_EQ(element(doc, u"IBAN"_qs, 1), u"AT611904300234573201");
    EXPECT_EQ(element(doc, u"BIC"_qs), u"COBADEFFXXX");
    // A value that looks like a placeholder stays text.
    EXPECT_EQ(element(doc, u"Ustrd"_qs), u"Invoice 17 __DEBITOR_IBAN__");
    EXPECT_EQ(element(doc, u"ReqdExctnDt"_qs), u"2024-03-05");
    EXPECT_EQ(element(doc, u"CreDtTm"_qs), u"2024-03-05T09:30:15");
    EXPECT_EQ(xml.count(u"__"_qs), 2); // only the reason's own text
}

TEST(SepaTransfer, MissingValuesHaveTheirDefaults)
{
    SepaPayment p = samplePayment();
    p.debitorBic.clear();
    p.creditorName = QStringLiteral("\u20AC");
    p.reason.clear();
    p.currency.clear();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(sepaXml(p)));
    EXPECT_EQ(element(doc, u"Nm"_qs, 2), u"NOTPROVIDED");
    EXPECT_EQ(element(doc, u"Ustrd"_qs), u"NOTPROVIDED");
    EXPECT_EQ(doc.elementsByTagName(u"BIC"_qs).size(), 0);
    EXPECT_EQ(element(doc, u"Id"_qs, 1), u"NOTPROVIDED"); // the debtor agent without BIC
    EXPECT_EQ(doc.elementsByTagName(u"InstdAmt"_qs).at(0).toElement().attribute(u"Ccy"_qs), u"EUR");
}

TEST(SepaTransfer, TheSwissFormFollowsTheLibraryCurrency)
{
    EXPECT_EQ(SepaTransfer::templatePath(u"CHF"_qs), u":/detail/SEPA-Template-CH.xml");
    EXPECT_EQ(SepaTransfer::templatePath(u"EUR"_qs), u":/detail/SEPA-Template-EU.xml");
    SepaPayment p = samplePayment();
    p.defaultCurrency = QStringLiteral("CHF"); // a EUR document in a Swiss library
    EXPECT_TRUE(sepaXml(p).contains(u"pain.001.001.03.ch.02"_qs));
}

TEST(SepaTransfer, RefusesWhatNoBankWouldTake)
{
    struct Case
    {
        const char* name;
        std::function<void(SepaPayment&)> change;
        SepaError error;
    };
    const Case cases[] = {
        {"no debtor name", [](SepaPayment& p) { p.debitorName = u" "_qs; }, SepaError::MissingDebitor},
        {"no debtor IBAN", [](SepaPayment& p) { p.debitorIban.clear(); }, SepaError::MissingDebitor},
        {"no creditor IBAN", [](SepaPayment& p) { p.creditorIban.clear(); }, SepaError::MissingCreditorIban},
        {"bad check digits", [](SepaPayment& p) { p.creditorIban = u"AT621904300234573201"_qs; },
         SepaError::InvalidCreditorIban},
        {"bad debtor IBAN", [](SepaPayment& p) { p.debitorIban = u"DE00370400440532013000"_qs; },
         SepaError::InvalidDebitorIban},
        {"bad BIC", [](SepaPayment& p) { p.debitorBic = u"COBA<DE>"_qs; }, SepaError::InvalidDebitorBic},
        {"no gross", [](SepaPayment& p) { p.amount.reset(); }, SepaError::MissingAmount},
        {"zero gross", [](SepaPayment& p) { p.amount = Decimal(0); }, SepaError::MissingAmount},
        {"credit note", [](SepaPayment& p) { p.amount = Decimal(-5); }, SepaError::MissingAmount},
        {"fractions of a cent", [](SepaPayment& p) { p.amount = Decimal::fromString(u"10.005"); },
         SepaError::InvalidAmount},
        {"too large", [](SepaPayment& p) { p.amount = Decimal::fromString(u"1000000000"); }, SepaError::InvalidAmount},
    };
    for (const Case& c : cases) {
        SepaPayment p = samplePayment();
        c.change(p);
        auto result = SepaTransfer::xml(p, QDateTime::currentDateTime(), [] { return u"x"_qs; });
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST(SepaTransfer, AmountsExactToTheCent)
{
    struct Case
    {
        const char16_t* in;
        std::optional<QString> out;
    };
    const Case cases[] = {{u"12", u"12.00"_qs},
                          {u"0.1", u"0.10"_qs},
                          {u"0.01", u"0.01"_qs},
                          {u"19.990", u"19.99"_qs},
                          {u"999999999.99", u"999999999.99"_qs},
                          {u"0.001", std::nullopt},
                          {u"0", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(SepaTransfer::amountText(Decimal::fromString(c.in)), c.out) << QString::fromUtf16(c.in).toStdString();
}

TEST(SepaTransfer, BicForm)
{
    for (const char16_t* good : {u"DEUTDEFF", u"COBADEFFXXX", u"BNPAFRPP123"})
        EXPECT_TRUE(SepaTransfer::isValidBic(QString::fromUtf16(good)));
    for (const char16_t* bad : {u"DEUTDEF", u"DEUTDEFFX", u"deutdeff", u"DEU1DEFF", u"DEUTDE1F"})
        EXPECT_FALSE(SepaTransfer::isValidBic(QString::fromUtf16(bad)));
}

QrPayment sampleQr()
{
    QrPayment p;
    p.currency = QStringLiteral("EUR");
    p.amount = Decimal::fromString(u"99.9");
    p.recipient = QStringLiteral("Acme GmbH");
    p.iban = QStringLiteral("de89 3704 0044 0532 0130 00");
    p.reason = QStringLiteral("Invoice 17");
    return p;
}

TEST(EpcPayload, TheFieldsOneALine)
{
    auto text = EpcPayload::text(sampleQr());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), u"BCD\n002\n1\nSCT\n\nAcme GmbH\nDE89370400440532013000\nEUR99.90\n\n\nInvoice 17");

    QrPayment p = sampleQr();
    p.reason.clear();
    p.bic = QStringLiteral("cobadeffxxx");
    EXPECT_EQ(EpcPayload::text(p).value(),
              u"BCD\n002\n1\nSCT\nCOBADEFFXXX\nAcme GmbH\nDE89370400440532013000\nEUR99.90");

    // The reason is cut to 69 characters, the name to 70, whatever was given.
    p = sampleQr();
    p.reason = QString(140, u'r');
    p.recipient = QString(80, u'n');
    const QStringList lines = EpcPayload::text(p).value().split(u'\n');
    EXPECT_EQ(lines[5].size(), 70);
    EXPECT_EQ(lines[10].size(), 69);
}

TEST(EpcPayload, Refusals)
{
    struct Case
    {
        const char* name;
        std::function<void(QrPayment&)> change;
        EpcError error;
    };
    const Case cases[] = {
        {"francs", [](QrPayment& p) { p.currency = u"CHF"_qs; }, EpcError::NotEuro},
        {"no IBAN", [](QrPayment& p) { p.iban.clear(); }, EpcError::MissingIban},
        {"bad IBAN", [](QrPayment& p) { p.iban = u"DE88370400440532013000"_qs; }, EpcError::InvalidIban},
        {"bad BIC", [](QrPayment& p) { p.bic = u"X"_qs; }, EpcError::InvalidBic},
        {"no amount", [](QrPayment& p) { p.amount.reset(); }, EpcError::MissingAmount},
        {"zero", [](QrPayment& p) { p.amount = Decimal(0); }, EpcError::MissingAmount},
        {"no name", [](QrPayment& p) { p.recipient = u"\u20AC"_qs; }, EpcError::MissingName},
    };
    for (const Case& c : cases) {
        QrPayment p = sampleQr();
        c.change(p);
        auto result = EpcPayload::text(p);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
    }
}

TEST(EpcPayload, ScriptObjectHasTheSixKeys)
{
    QrPayment p = sampleQr();
    p.amount.reset();
    p.recipient.clear();
    p.reason = QString(100, u'x');
    const QVariantMap object = p.toScriptObject();
    EXPECT_EQ(object.keys(),
              QStringList({u"amount"_qs, u"bic"_qs, u"currency"_qs, u"iban"_qs, u"reason"_qs, u"recipient"_qs}));
    EXPECT_EQ(object.value(u"amount"_qs), u"0.00"_qs);
    EXPECT_EQ(object.value(u"recipient"_qs), u"NOTPROVIDED"_qs);
    EXPECT_EQ(object.value(u"reason"_qs).toString().size(), 69);
}

} // namespace
