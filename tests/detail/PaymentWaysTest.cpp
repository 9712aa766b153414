#include "detail/PaymentWays.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

TEST(PaymentWays, ChoiceAndDispatch)
{
    const QStringList ways = PaymentWays::ways({});
    EXPECT_EQ(ways, QStringList({u"sepa"_qs, u"sepa_qr"_qs}));
    EXPECT_EQ(PaymentWays::chosen(ways, QString()), u"sepa"); // nothing stored yet: the first way
    EXPECT_EQ(PaymentWays::chosen(ways, u"sepa_qr"_qs), u"sepa_qr");
    EXPECT_EQ(PaymentWays::chosen(ways, u"com.moneymoney-app.retail"_qs), u"sepa"); // no longer installed

    using Way = PaymentWays::Way;
    EXPECT_EQ(PaymentWays::wayFor(QString()), Way::Help);
    EXPECT_EQ(PaymentWays::wayFor(u"sepa"_qs), Way::SepaFile);
    EXPECT_EQ(PaymentWays::wayFor(u"sepa_qr"_qs), Way::QrCode);
    EXPECT_EQ(PaymentWays::wayFor(u"com.syniumsoftware.ifinance4"_qs), Way::IFinance);
    EXPECT_EQ(PaymentWays::wayFor(u"com.moneymoney-app.retail"_qs), Way::Generic);
    EXPECT_EQ(PaymentWays::wayFor(u"sepa2"_qs), Way::Generic);
}

TEST(PaymentWays, ValuesCannotAddKeys)
{
    PaymentWays::Transfer transfer;
    transfer.name = QStringLiteral("X&iban=DE00&amount=1 +#");
    transfer.iban = QStringLiteral("DE89370400440532013000");
    transfer.amount = Decimal::fromString(u"1234.5");
    transfer.reason = QString(36, u'r');

    const QUrl generic = PaymentWays::genericUrl(transfer);
    EXPECT_EQ(generic.scheme(), u"bank");
    const QUrlQuery query(generic);
    EXPECT_EQ(query.queryItems().size(), 7);
    EXPECT_EQ(query.queryItemValue(u"name"_qs, QUrl::FullyDecoded), transfer.name);
    EXPECT_EQ(query.queryItemValue(u"iban"_qs), transfer.iban);
    EXPECT_EQ(query.queryItemValue(u"amount"_qs), u"1234.50"); // a plain decimal, not the display form
    EXPECT_EQ(query.queryItemValue(u"reason1"_qs), QString(35, u'r'));
    EXPECT_EQ(query.queryItemValue(u"reason2"_qs), QString());

    const QUrlQuery finance(PaymentWays::iFinanceUrl(transfer));
    EXPECT_EQ(finance.queryItemValue(u"creditorname"_qs, QUrl::FullyDecoded), transfer.name);
    EXPECT_EQ(finance.queryItemValue(u"remittancetext"_qs), transfer.reason);
    transfer.reason.clear();
    for (const char16_t* amount : {u"0", u"-3", u"1.001"}) {
        PaymentWays::Transfer unpaid = transfer;
        unpaid.amount = Decimal::fromString(amount);
        EXPECT_TRUE(PaymentWays::genericUrl(unpaid).isEmpty());
        EXPECT_TRUE(PaymentWays::iFinanceUrl(unpaid).isEmpty());
    }
    EXPECT_FALSE(QUrlQuery(PaymentWays::iFinanceUrl(transfer)).hasQueryItem(u"remittancetext"_qs));
}

} // namespace
