#include "detail/EpcPayload.h"

#include "detail/SepaTransfer.h"
#include "import/analyze/QYReceiptParserBank.h"

#include <QStringList>

QVariantMap QrPayment::toScriptObject() const
{
    const std::optional<QString> amountText = SepaTransfer::amountText(amount);
    return {
        {QStringLiteral("currency"), currency.isEmpty() ? QStringLiteral("EUR") : currency},
        {QStringLiteral("amount"), amountText.value_or(QStringLiteral("0.00"))},
        {QStringLiteral("recipient"), recipient.isEmpty() ? QStringLiteral("NOTPROVIDED") : recipient},
        {QStringLiteral("bic"), bic},
        {QStringLiteral("iban"), iban.isEmpty() ? QStringLiteral("NOTPROVIDED") : iban},
        {QStringLiteral("reason"), reason.left(kMaxReasonLength)},
    };
}

Result<QString, EpcError> EpcPayload::text(const QrPayment& payment)
{
    const QString currency = payment.currency.trimmed().toUpper();
    if (!currency.isEmpty() && currency != u"EUR")
        return Failure{EpcError::NotEuro};
    if (payment.iban.trimmed().isEmpty())
        return Failure{EpcError::MissingIban};
    const QString iban = SepaTransfer::compactIban(payment.iban);
    if (!QYReceiptParserBank::validateIBAN(iban))
        return Failure{EpcError::InvalidIban};
    const QString bic = payment.bic.trimmed().toUpper();
    if (!bic.isEmpty() && !SepaTransfer::isValidBic(bic))
        return Failure{EpcError::InvalidBic};
    if (!payment.amount || payment.amount->isNaN() || !(Decimal::zero() < *payment.amount))
        return Failure{EpcError::MissingAmount};
    const std::optional<QString> amount = SepaTransfer::amountText(payment.amount);
    if (!amount)
        return Failure{EpcError::InvalidAmount};
    const QString name = SepaTransfer::sepaText(payment.recipient, kMaxNameLength);
    if (name.isEmpty())
        return Failure{EpcError::MissingName};
    const QString remittance =
        SepaTransfer::sepaText(payment.reason.left(QrPayment::kMaxReasonLength), kMaxRemittanceLength);

    QStringList fields = {QStringLiteral("BCD"),
                          QStringLiteral("002"),
                          QStringLiteral("1"),
                          QStringLiteral("SCT"),
                          bic,
                          name,
                          iban,
                          QStringLiteral("EUR") + *amount,
                          QString(), // purpose code
                          QString(), // structured reference; the text goes unstructured
                          remittance};
    while (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    const QString text = fields.join(u'\n');
    if (text.toUtf8().size() > kMaxBytes)
        return Failure{EpcError::TooLong};
    return text;
}
