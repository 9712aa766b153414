// Amounts and currency of a document: receipt or document, direction, normalised and signed values.
#include "model/DocumentSchema.h"

#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/DocumentTypeSchema.h"
#include "model/LibraryServices.h"
#include "model/ModelStore.h"
#include "model/ModelUtilities.h"

#include <QHash>

namespace {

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
    return !stringValue(attr::doctype).isNull();
}

void DocumentSchema::setZqIsDocument(bool isDocument)
{
    if (!isDocument) {
        clearValue(attr::doctype);
        return;
    }
    if (DocumentTypeSchema* type = DocumentTypeSchema::zqDefault(managedObjectContext()))
        setValue(attr::doctype, type->uid());
}

bool DocumentSchema::zqReadIsReceipt() const
{
    return !zqIsDocument();
}

bool DocumentSchema::zqIsCredit() const
{
    return flagValue(attr::credit).value_or(false);
}

void DocumentSchema::setZqIsCredit(bool credit)
{
    clearValue(attr::doctype);
    setValue(attr::credit, credit);
}

std::optional<bool> DocumentSchema::zqReadIsCredit() const
{
    if (zqIsDocument())
        return std::nullopt;
    return zqIsCredit();
}

QString DocumentSchema::zqReadCurrencyCode() const
{
    return zqIsDocument() ? QString() : stringValue(attr::currencyCode);
}

std::optional<Decimal> DocumentSchema::zqGross() const
{
    return zqIsDocument() ? std::nullopt : decimalValue(attr::gross);
}

void DocumentSchema::setZqGross(const std::optional<Decimal>& gross)
{
    if (zqIsDocument())
        return;
    setValue(attr::gross, model::toVariant(gross));
    requestExchangeRateUpdateIfNeeded();
}

std::optional<Decimal> DocumentSchema::zqReadNet() const
{
    return zqIsDocument() ? std::nullopt : net();
}

std::optional<Decimal> DocumentSchema::zqReadTax() const
{
    return zqIsDocument() ? std::nullopt : decimalValue(attr::tax);
}

QDateTime DocumentSchema::zqPaymentDate() const
{
    return zqIsDocument() ? QDateTime() : dateValue(attr::paymentDate);
}

void DocumentSchema::setZqPaymentDate(const QDateTime& date)
{
    if (zqIsDocument())
        return;
    setValue(attr::paymentDate, date.isValid() ? QVariant(date) : QVariant());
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
    const QString code = stringValue(attr::currencyCode);
    return !code.isNull() && code == defaultCurrencyCode();
}

QString DocumentSchema::currencyString() const
{
    if (zqIsDocument())
        return {};
    const QString code = stringValue(attr::currencyCode);
    return code.isEmpty() ? QStringLiteral("???") : code;
}

QString DocumentSchema::zqCurrencyCode() const
{
    return stringValue(attr::currencyCode);
}

void DocumentSchema::setZqCurrencyCode(const QString& code)
{
    const QString stored =
        code.isNull() ? defaultCurrencyCode() : normalizedCurrencyCode(code, stringValue(attr::currencyCode));
    setValue(attr::currencyCode, stored);
    requestExchangeRateUpdateIfNeeded();
}

std::optional<Decimal> DocumentSchema::StoredAmounts::net() const
{
    if (!gross || isZeroAsFloat(*gross))
        return std::nullopt;
    if (!tax || isZeroAsFloat(*tax))
        return gross;
    return *gross - *tax;
}

bool DocumentSchema::StoredAmounts::lacksExchangeRate() const
{
    return !hasLibraryCurrencyValues() && gross && !gross->isNaN() && !gross->isZero();
}

std::optional<Decimal> DocumentSchema::StoredAmounts::amountNormalized() const
{
    if (!hasLibraryCurrencyValues())
        return std::nullopt;
    return defaultCurrency ? gross : amount;
}

std::optional<Decimal> DocumentSchema::StoredAmounts::netNormalized() const
{
    const std::optional<Decimal> value = net();
    if (!value || defaultCurrency)
        return value;
    // Never the foreign figure as if it were one of the library's currency.
    if (!hasLibraryCurrencyValues())
        return std::nullopt;
    return *value * *exchangeRate;
}

std::optional<Decimal> DocumentSchema::StoredAmounts::taxNormalized() const
{
    if (defaultCurrency)
        return tax;
    const std::optional<Decimal> converted = netNormalized();
    if (!converted || !amount)
        return std::nullopt;
    const Decimal remainder = *amount - *converted;
    if (remainder.isZero())
        return std::nullopt;
    return remainder;
}

std::optional<Decimal> DocumentSchema::StoredAmounts::signedValue(const std::optional<Decimal>& value) const
{
    if (!value)
        return std::nullopt;
    if (credit && !*credit)
        return model::zqNegative(*value);
    return value;
}

DocumentSchema::StoredAmounts DocumentSchema::storedAmounts() const
{
    StoredAmounts stored;
    stored.gross = decimalValue(attr::gross);
    stored.tax = decimalValue(attr::tax);
    stored.amount = decimalValue(attr::amount);
    stored.exchangeRate = decimalValue(attr::exchangeRate);
    stored.defaultCurrency = isDefaultCurrency();
    stored.credit = flagValue(attr::credit);
    return stored;
}

std::optional<Decimal> DocumentSchema::net() const
{
    StoredAmounts stored;
    stored.gross = decimalValue(attr::gross);
    stored.tax = decimalValue(attr::tax);
    return stored.net();
}

bool DocumentSchema::lacksExchangeRate() const
{
    return !zqIsDocument() && storedAmounts().lacksExchangeRate();
}

std::optional<Decimal> DocumentSchema::amountNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    return storedAmounts().amountNormalized();
}

std::optional<Decimal> DocumentSchema::exchangeRateNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    if (isDefaultCurrency())
        return Decimal(1);
    // No rate is no rate: 1 would pass a foreign amount off as one of the library's currency.
    return decimalValue(attr::exchangeRate);
}

std::optional<Decimal> DocumentSchema::netNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    return storedAmounts().netNormalized();
}

std::optional<Decimal> DocumentSchema::taxNormalized() const
{
    if (zqIsDocument())
        return std::nullopt;
    return storedAmounts().taxNormalized();
}

std::optional<Decimal> DocumentSchema::signedValue(const std::optional<Decimal>& value) const
{
    StoredAmounts stored;
    stored.credit = flagValue(attr::credit);
    return stored.signedValue(value);
}

std::optional<Decimal> DocumentSchema::signedNet() const
{
    return signedValue(net());
}
std::optional<Decimal> DocumentSchema::signedTax() const
{
    return signedValue(decimalValue(attr::tax));
}
std::optional<Decimal> DocumentSchema::signedAmount() const
{
    return signedValue(decimalValue(attr::amount));
}
std::optional<Decimal> DocumentSchema::signedGross() const
{
    return signedValue(decimalValue(attr::gross));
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
    return model::toVariant(decimalValue(attr::gross));
}

void DocumentSchema::setGrossMagic(const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<Decimal>()) {
        setValue(attr::gross, value);
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        const QVariant amount = map.value(QStringLiteral("value"));
        setValue(attr::gross, amount.typeId() == qMetaTypeId<Decimal>() ? amount : QVariant());
        // A typed amount whose currency could not be told (no entry, a null marker, an empty
        // text) keeps the document's currency instead of erasing it.
        const QVariant code = map.value(attr::currencyCode);
        if (code.typeId() == QMetaType::QString && !code.toString().trimmed().isEmpty())
            setValue(attr::currencyCode, normalizedCurrencyCode(code.toString(), stringValue(attr::currencyCode)));
    } else {
        clearValue(attr::gross);
    }
    requestExchangeRateUpdateIfNeeded();
}

void DocumentSchema::requestExchangeRateUpdateIfNeeded()
{
    // Only a saved record with unsaved changes: a new one asks for its rate when its import ends.
    if (isInserted() || !isUpdated())
        return;
    if (flagValue(attr::busy).value_or(false))
        return;
    const QString code = stringValue(attr::currencyCode);
    if (code.isNull() || code == defaultCurrencyCode())
        return;
    if (auto services = libraryServices())
        services->asyncUpdateExchangeRateForDocument(*this);
}
