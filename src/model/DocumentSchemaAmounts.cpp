// Amounts and currency of a document: receipt or document, direction, normalised and signed values.
#include "model/DocumentSchema.h"

#include "foundation/MuraLogger.h"
#include "model/DocumentTypeSchema.h"
#include "model/LibraryServices.h"
#include "model/ModelStore.h"
#include "model/ModelUtilities.h"

#include <QHash>

namespace {

const QString kCurrencyCode = QStringLiteral("currencyCode");
const QString kGross = QStringLiteral("gross");
const QString kTax = QStringLiteral("tax");
const QString kDoctype = QStringLiteral("doctype");
const QString kCredit = QStringLiteral("credit");

// Currency texts people type or import, matched after lower-casing.
const QHash<QString, QString>& currencyAliases()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("euro"), QStringLiteral("EUR")},   {QStringLiteral("euros"), QStringLiteral("EUR")},
        {QStringLiteral("\u20ac"), QStringLiteral("EUR")}, {QStringLiteral("$"), QStringLiteral("USD")},
        {QStringLiteral("us$"), QStringLiteral("USD")},    {QStringLiteral("sfr"), QStringLiteral("CHF")},
        {QStringLiteral("\u00a3"), QStringLiteral("GBP")}, {QStringLiteral("\u00a5"), QStringLiteral("JPY")},
        {QStringLiteral("$a"), QStringLiteral("AUD")},     {QStringLiteral("a$"), QStringLiteral("AUD")},
        {QStringLiteral("au$"), QStringLiteral("AUD")},    {QStringLiteral("dm"), QStringLiteral("DEM")},
    };
    return table;
}

// The stored form of a typed currency: trimmed (blanks would never match a currency), aliases
// mapped, upper case.
QString normalizedCurrencyCode(const QString& code, const QString& currentCode)
{
    QString candidate = code.trimmed().toLower();
    const auto alias = currencyAliases().constFind(candidate);
    if (alias != currencyAliases().constEnd()) {
        candidate = alias.value();
        MuraLogger::warning(QStringLiteral("Using fallback for currency code. Sample: ") + currentCode);
    }
    return candidate.toUpper();
}

bool isZeroAsFloat(const Decimal& value)
{
    return !value.isNaN() && static_cast<float>(value.toDouble()) == 0.0f;
}

} // namespace

bool DocumentSchema::zqIsDocument() const
{
    return !stringValue(kDoctype).isNull();
}

void DocumentSchema::setZqIsDocument(bool isDocument)
{
    if (!isDocument) {
        clearValue(kDoctype);
        return;
    }
    if (DocumentTypeSchema* type = DocumentTypeSchema::zqDefault(managedObjectContext()))
        setValue(kDoctype, type->uid());
}

bool DocumentSchema::zqReadIsReceipt() const
{
    return !zqIsDocument();
}

bool DocumentSchema::zqIsCredit() const
{
    return flagValue(kCredit).value_or(false);
}

void DocumentSchema::setZqIsCredit(bool credit)
{
    clearValue(kDoctype);
    setValue(kCredit, credit);
}

std::optional<bool> DocumentSchema::zqReadIsCredit() const
{
    if (zqIsDocument())
        return std::nullopt;
    return zqIsCredit();
}

QString DocumentSchema::zqReadCurrencyCode() const
{
    return zqIsDocument() ? QString() : stringValue(kCurrencyCode);
}

std::optional<Decimal> DocumentSchema::zqGross() const
{
    return zqIsDocument() ? std::nullopt : decimalValue(kGross);
}

void DocumentSchema::setZqGross(const std::optional<Decimal>& gross)
{
    if (zqIsDocument())
        return;
    setValue(kGross, model::toVariant(gross));
    requestExchangeRateUpdateIfNeeded();
}

std::optional<Decimal> DocumentSchema::zqReadNet() const
{
    return zqIsDocument() ? std::nullopt : net();
}

std::optional<Decimal> DocumentSchema::zqReadTax() const
{
    return zqIsDocument() ? std::nullopt : decimalValue(kTax);
}

QDateTime DocumentSchema::zqPaymentDate() const
{
    return zqIsDocument() ? QDateTime() : dateValue(QStringLiteral("paymentDate"));
}

void DocumentSchema::setZqPaymentDate(const QDateTime& date)
{
    if (zqIsDocument())
        return;
    setValue(QStringLiteral("paymentDate"), date.isValid() ? QVariant(date) : QVariant());
}

QString DocumentSchema::defaultCurrencyCode() const
{
    ManagedObjectContext* moc = managedObjectContext();
    if (!moc)
        return QStringLiteral("USD");
    const AppWorkspacePtr workspace = workspaceOf(moc);
    return workspace ? workspace->defaultCurrency() : QStringLiteral("USD");
}

bool DocumentSchema::isDefaultCurrency() const
{
    const QString code = stringValue(kCurrencyCode);
    return !code.isNull() && code == defaultCurrencyCode();
}

QString DocumentSchema::currencyString() const
{
    if (zqIsDocument())
        return {};
    const QString code = stringValue(kCurrencyCode);
    return code.isEmpty() ? QStringLiteral("???") : code;
}

QString DocumentSchema::zqCurrencyCode() const
{
    return stringValue(kCurrencyCode);
}

void DocumentSchema::setZqCurrencyCode(const QString& code)
{
    const QString stored =
        code.isNull() ? defaultCurrencyCode() : normalizedCurrencyCode(code, stringValue(kCurrencyCode));
    setValue(kCurrencyCode, stored);
    requestExchangeRateUpdateIfNeeded();
}

std::optional<Decimal> DocumentSchema::net() const
{
    const std::optional<Decimal> gross = decimalValue(kGross);
    if (!gross || isZeroAsFloat(*gross))
        return std::nullopt;
    const std::optional<Decimal> tax = decimalValue(kTax);
    if (!tax || isZeroAsFloat(*tax))
        return gross;
    return *gross - *tax;
}

std::optional<Decimal> DocumentSchema::amountNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    return isDefaultCurrency() ? decimalValue(kGross) : decimalValue(QStringLiteral("amount"));
}

std::optional<Decimal> DocumentSchema::exchangeRateNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    if (isDefaultCurrency())
        return Decimal(1);
    return decimalValue(QStringLiteral("exchangeRate")).value_or(Decimal(1));
}

std::optional<Decimal> DocumentSchema::netNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    const std::optional<Decimal> value = net();
    if (!value || isDefaultCurrency())
        return value;
    return *value * exchangeRateNormalized().value_or(Decimal(1));
}

std::optional<Decimal> DocumentSchema::taxNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    if (isDefaultCurrency())
        return decimalValue(kTax);
    const std::optional<Decimal> converted = netNormalized();
    const std::optional<Decimal> amount = decimalValue(QStringLiteral("amount"));
    if (!converted || !amount)
        return std::nullopt;
    const Decimal remainder = *amount - *converted;
    if (remainder.isZero())
        return std::nullopt;
    return remainder;
}

std::optional<Decimal> DocumentSchema::signedValue(const std::optional<Decimal>& value) const
{
    if (!value)
        return std::nullopt;
    const std::optional<bool> credit = flagValue(kCredit);
    if (credit && !*credit)
        return model::zqNegative(*value);
    return value;
}

std::optional<Decimal> DocumentSchema::signedNet() const
{
    return signedValue(net());
}
std::optional<Decimal> DocumentSchema::signedTax() const
{
    return signedValue(decimalValue(kTax));
}
std::optional<Decimal> DocumentSchema::signedAmount() const
{
    return signedValue(decimalValue(QStringLiteral("amount")));
}
std::optional<Decimal> DocumentSchema::signedGross() const
{
    return signedValue(decimalValue(kGross));
}
std::optional<Decimal> DocumentSchema::signedNetNormalized() const
{
    return signedValue(netNormalized());
}
std::optional<Decimal> DocumentSchema::signedTaxNormalized() const
{
    return signedValue(taxNormalized());
}
std::optional<Decimal> DocumentSchema::signedAmountNormalized() const
{
    return signedValue(amountNormalized());
}

QVariant DocumentSchema::grossMagic() const
{
    return model::toVariant(decimalValue(kGross));
}

void DocumentSchema::setGrossMagic(const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<Decimal>()) {
        setValue(kGross, value);
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        const QVariant amount = map.value(QStringLiteral("value"));
        setValue(kGross, amount.typeId() == qMetaTypeId<Decimal>() ? amount : QVariant());
        // A typed amount whose currency could not be told (no entry, a null marker, an empty
        // text) keeps the document's currency instead of erasing it.
        const QVariant code = map.value(kCurrencyCode);
        if (code.typeId() == QMetaType::QString && !code.toString().trimmed().isEmpty())
            setValue(kCurrencyCode, normalizedCurrencyCode(code.toString(), stringValue(kCurrencyCode)));
    } else {
        clearValue(kGross);
    }
    requestExchangeRateUpdateIfNeeded();
}

void DocumentSchema::requestExchangeRateUpdateIfNeeded()
{
    // Only a saved record with unsaved changes: a new one asks for its rate when its import ends.
    if (isInserted() || !isUpdated())
        return;
    if (flagValue(QStringLiteral("busy")).value_or(false))
        return;
    const QString code = stringValue(kCurrencyCode);
    if (code.isNull() || code == defaultCurrencyCode())
        return;
    if (auto services = libraryServices())
        services->asyncUpdateExchangeRateForDocument(*this);
}
