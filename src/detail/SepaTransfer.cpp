#include "detail/SepaTransfer.h"

#include "detail/PaymentReason.h"
#include "import/analyze/QYReceiptParserBank.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

// The largest amount the message's amount type allows (18 digits, 5 after the point) is far above
// what banks take; SEPA caps a single transfer at 999 999 999.99.
const Decimal& maxAmount()
{
    static const Decimal value = Decimal::fromString(u"999999999.99");
    return value;
}

QString fillOnce(const QString& text, const QHash<QString, QString>& values)
{
    static const QRegularExpression placeholder(QStringLiteral("__[A-Z_]+?__"));
    QString result;
    result.reserve(text.size() + 512);
    qsizetype from = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const auto found = values.constFind(match.captured());
        if (found == values.constEnd())
            continue;
        result.append(QStringView(text).mid(from, match.capturedStart() - from));
        result.append(*found);
        from = match.capturedEnd();
    }
    result.append(QStringView(text).mid(from));
    return result;
}

} // namespace

QString SepaTransfer::templatePath(const QString& defaultCurrency)
{
    return defaultCurrency == u"CHF" ? QStringLiteral(":/detail/SEPA-Template-CH.xml")
                                     : QStringLiteral(":/detail/SEPA-Template-EU.xml");
}

std::optional<QString> SepaTransfer::amountText(const std::optional<Decimal>& amount)
{
    if (!amount || amount->isNaN() || amount->isNegative() || amount->isZero())
        return std::nullopt;
    const Decimal cents = amount->rounded(2);
    if (cents != *amount || maxAmount() < cents)
        return std::nullopt;
    QString text = cents.toString();
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        text += QStringLiteral(".00");
    else if (text.size() - point == 2)
        text += u'0';
    return text;
}

bool SepaTransfer::isValidBic(const QString& bic)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?$"));
    return form.match(bic).hasMatch();
}

QString SepaTransfer::escape(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': result += QStringLiteral("&amp;"); break;
        case u'<': result += QStringLiteral("&lt;"); break;
        case u'>': result += QStringLiteral("&gt;"); break;
        case u'"': result += QStringLiteral("&quot;"); break;
        case u'\'': result += QStringLiteral("&apos;"); break;
        default: result += c;
        }
    }
    return result;
}

QString SepaTransfer::compactIban(const QString& iban)
{
    QString result;
    for (const QChar c : iban)
        if (c.isLetterOrNumber())
            result += c.toUpper();
    return result;
}

QString SepaTransfer::sepaText(const QString& text, qsizetype maxLength)
{
    const std::optional<QString> allowed = PaymentReason::normalize(text);
    if (!allowed)
        return {};
    return PaymentReason::collapseLines(*allowed).left(maxLength).trimmed();
}

Result<QString, SepaError> SepaTransfer::xml(const SepaPayment& payment, const QDateTime& now,
                                             const IdentifierSource& newIdentifier)
{
    const QString debitorName = sepaText(payment.debitorName, kMaxNameLength);
    if (debitorName.isEmpty() || payment.debitorIban.trimmed().isEmpty())
        return Failure{SepaError::MissingDebitor};
    if (payment.creditorIban.trimmed().isEmpty())
        return Failure{SepaError::MissingCreditorIban};
    const QString debitorIban = compactIban(payment.debitorIban);
    if (!QYReceiptParserBank::validateIBAN(debitorIban))
        return Failure{SepaError::InvalidDebitorIban};
    const QString creditorIban = compactIban(payment.creditorIban);
    if (!QYReceiptParserBank::validateIBAN(creditorIban))
        return Failure{SepaError::InvalidCreditorIban};
    const QString bic = payment.debitorBic.trimmed().toUpper();
    if (!bic.isEmpty() && !isValidBic(bic))
        return Failure{SepaError::InvalidDebitorBic};
    if (!payment.amount || payment.amount->isNaN() || !(Decimal::zero() < *payment.amount))
        return Failure{SepaError::MissingAmount};
    const std::optional<QString> amount = amountText(payment.amount);
    if (!amount)
        return Failure{SepaError::InvalidAmount};

    QFile file(templatePath(payment.defaultCurrency));
    if (!file.open(QIODevice::ReadOnly))
        return Failure{SepaError::MissingTemplate};
    const QString text = QString::fromUtf8(file.readAll());

    const auto identifier = [&] { return escape(newIdentifier().left(kMaxIdentifierLength)); };
    const QString creditorName = sepaText(payment.creditorName, kMaxNameLength);
    const QString reason = sepaText(payment.reason, kMaxReasonLength);
    QString currency = payment.currency.trimmed().toUpper();
    if (currency.isEmpty())
        currency = QStringLiteral("EUR");
    // Without a BIC the debtor's bank is named the way the message allows for IBAN-only transfers.
    const QString agent = bic.isEmpty() ? QStringLiteral("<Othr><Id>NOTPROVIDED</Id></Othr>")
                                        : QStringLiteral("<BIC>%1</BIC>").arg(escape(bic));
    const QDateTime local = now.toLocalTime();

    QHash<QString, QString> values;
    values.insert(QStringLiteral("__ID_MSG__"), identifier());
    values.insert(QStringLiteral("__ID_PAY__"), identifier());
    values.insert(QStringLiteral("__ID_INS__"), identifier());
    values.insert(QStringLiteral("__ID_END__"), identifier());
    values.insert(QStringLiteral("__TYPE__"), QStringLiteral("SEPA"));
    values.insert(QStringLiteral("__AMOUNT_IN_EUR__"), *amount);
    values.insert(QStringLiteral("__CREDITOR_NAME__"),
                  creditorName.isEmpty() ? QStringLiteral("NOTPROVIDED") : escape(creditorName));
    values.insert(QStringLiteral("__CREDITOR_IBAN__"), escape(creditorIban));
    values.insert(QStringLiteral("__DEBITOR_NAME__"), escape(debitorName));
    values.insert(QStringLiteral("__DEBITOR_IBAN__"), escape(debitorIban));
    values.insert(QStringLiteral("__DEBITOR_BIC__"), agent);
    values.insert(QStringLiteral("__CURRENCY__"), escape(currency.left(3)));
    values.insert(QStringLiteral("__REASON__"), reason.isEmpty() ? QStringLiteral("NOTPROVIDED") : escape(reason));
    // Formatted with fixed patterns, which use the Gregorian calendar whatever the user's locale.
    values.insert(QStringLiteral("__DATE__"), local.date().toString(u"yyyy-MM-dd"));
    values.insert(QStringLiteral("__CREATION_DATE__"), local.toString(u"yyyy-MM-dd'T'HH:mm:ss"));
    return fillOnce(text, values);
}
