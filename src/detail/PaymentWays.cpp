#include "detail/PaymentWays.h"

#include "detail/PaymentReason.h"
#include "detail/SepaTransfer.h"

PaymentWays::Way PaymentWays::wayFor(const QString& identifier)
{
    if (identifier.isEmpty())
        return Way::Help;
    if (identifier == kSepa)
        return Way::SepaFile;
    if (identifier.startsWith(kSepaQr))
        return Way::QrCode;
    if (identifier.startsWith(kIFinance))
        return Way::IFinance;
    return Way::Generic;
}

QStringList PaymentWays::ways(const QStringList& installedPrograms)
{
    return installedPrograms + QStringList{kSepa, kSepaQr};
}

QString PaymentWays::chosen(const QStringList& ways, const QString& stored)
{
    if (ways.contains(stored))
        return stored;
    return ways.isEmpty() ? QString() : ways.first();
}

QString PaymentWays::query(const QList<std::pair<QString, QString>>& items)
{
    QStringList parts;
    for (const auto& [key, value] : items)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    return parts.join(u'&');
}

namespace {

QUrl withQuery(const char* base, const QString& query)
{
    QUrl url(QString::fromLatin1(base));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace

QUrl PaymentWays::iFinanceUrl(const Transfer& transfer)
{
    // A plain decimal with a point and two places, whatever the locale; no payment without one.
    const std::optional<QString> amount = SepaTransfer::amountText(transfer.amount);
    if (!amount)
        return {};
    QList<std::pair<QString, QString>> items = {
        {QStringLiteral("creditorname"), transfer.name},
        {QStringLiteral("iban"), transfer.iban},
        {QStringLiteral("amount"), *amount},
    };
    if (!transfer.reason.isEmpty())
        items.append({QStringLiteral("remittancetext"), QString(transfer.reason).replace(u'\n', u' ')});
    return withQuery("ifinance://transfer", query(items));
}

QUrl PaymentWays::genericUrl(const Transfer& transfer)
{
    // A plain decimal with a point and two places, whatever the locale; no payment without one.
    const std::optional<QString> amount = SepaTransfer::amountText(transfer.amount);
    if (!amount)
        return {};
    QList<std::pair<QString, QString>> items = {
        {QStringLiteral("name"), transfer.name},
        {QStringLiteral("iban"), transfer.iban},
        {QStringLiteral("amount"), *amount},
    };
    const QStringList lines = PaymentReason::splitInto4Lines(transfer.reason);
    for (int i = 0; i < 4; ++i)
        items.append({QStringLiteral("reason%1").arg(i + 1), lines.value(i)});
    return withQuery("bank://singlepayment", query(items));
}
