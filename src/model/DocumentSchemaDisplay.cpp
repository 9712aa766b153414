// Dates, reference number and the display values of a document.
#include "model/DocumentSchema.h"

#include "foundation/DateUtils.h"
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYShortDateTransformer.h"
#include "model/AttributeKeys.h"
#include "model/LibraryServices.h"
#include "model/SettingsSchema.h"

#include <QRegularExpression>

namespace {

const QString kNoBreakSpace = QStringLiteral("\u00a0");

QString withCurrency(const QString& currency, const QString& amount)
{
    return currency + kNoBreakSpace + amount;
}

} // namespace

QDateTime DocumentSchema::dayDate() const
{
    return dateValue(attr::date);
}

void DocumentSchema::setDayDate(const QDateTime& date)
{
    const QDateTime day = date.isValid() ? mura::dayTabrino(date) : QDateTime();
    setValue(attr::date, day.isValid() ? QVariant(day) : QVariant());
    requestExchangeRateUpdateIfNeeded();
}

QString DocumentSchema::dateString() const
{
    const QDateTime date = dateValue(attr::date);
    return ValueTransformer::transformedValue<QYShortDateTransformer>(date.isValid() ? QVariant(date) : QVariant())
        .toString();
}

QDateTime DocumentSchema::significantDate() const
{
    auto services = libraryServices();
    LibraryServices::Library* library = services ? services->currentLibrary() : nullptr;
    SettingsSchema* settings = library ? library->settingsShare() : nullptr;
    return significantDate(settings && settings->flagValue(attr::sPaymentDateSignificant).value_or(false));
}

QDateTime DocumentSchema::significantDate(bool paymentDateSignificant) const
{
    return significantDate(dateValue(attr::date), dateValue(attr::paymentDate), paymentDateSignificant);
}

QDateTime DocumentSchema::significantDate(const QDateTime& date, const QDateTime& paymentDate,
                                          bool paymentDateSignificant)
{
    return paymentDateSignificant && paymentDate.isValid() ? paymentDate : date;
}

int DocumentSchema::year() const
{
    const QDateTime created = dateValue(attr::dateCreated);
    return mura::yearOfCommonEra(created.isValid() ? created : QDateTime::currentDateTimeUtc());
}

qint64 DocumentSchema::referenceNumber() const
{
    const QString name = stringValue(attr::name);
    if (name.isNull())
        return 0;
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*?)(0*)(\d+)([^\d]*)$)"));
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 number = match.captured(3).toLongLong(&ok);
    return ok ? number : 0;
}

QString DocumentSchema::amountText(const std::optional<Decimal>& value) const
{
    return ValueTransformer::transformedValue<QYAmountTransformer>(value ? QVariant::fromValue(*value) : QVariant())
        .toString();
}

QString DocumentSchema::taxString() const
{
    return zqIsDocument() ? QString() : amountText(decimalValue(attr::tax));
}

QString DocumentSchema::grossString() const
{
    return zqIsDocument() ? QString() : amountText(decimalValue(attr::gross));
}

QString DocumentSchema::netString() const
{
    return zqIsDocument() ? QString() : amountText(net());
}

QString DocumentSchema::amountString() const
{
    return zqIsDocument() ? QString() : amountText(amountNormalized());
}

QString DocumentSchema::grossWithCurrencyString() const
{
    return zqIsDocument() ? QString() : withCurrency(currencyString(), grossString());
}

QString DocumentSchema::netWithCurrencyString() const
{
    return zqIsDocument() ? QString() : withCurrency(currencyString(), netString());
}

QString DocumentSchema::amountWithCurrencyString() const
{
    return zqIsDocument() ? QString() : withCurrency(defaultCurrencyCode(), amountText(amountNormalized()));
}

QString DocumentSchema::grossWithAllCurrenciesString() const
{
    if (zqIsDocument())
        return {};
    if (isDefaultCurrency())
        return grossWithCurrencyString();
    return grossWithCurrencyString() + QStringLiteral(" \u2192 ") + amountWithCurrencyString();
}

bool DocumentSchema::hasBankPaymentData() const
{
    if (flagValue(attr::credit).value_or(false))
        return false;
    const std::optional<Decimal> gross = decimalValue(attr::gross);
    return gross && gross->toDouble() != 0;
}

QString DocumentSchema::flagImageName() const
{
    return flagValue(attr::star).value_or(false) ? QStringLiteral("ListStar") : QString();
}

QString DocumentSchema::creditImageName() const
{
    if (zqIsDocument())
        return QStringLiteral("ListDocument");
    return zqIsCredit() ? QStringLiteral("ListCredit") : QStringLiteral("ListDebit");
}

QUrl DocumentSchema::pdfFileUrl() const
{
    return zqAssetFileUrl();
}

QUrl DocumentSchema::originalSourceFileURL() const
{
    const QString text = stringValue(attr::urlString);
    // The scheme is compared as written: QUrl would lower-case it.
    if (text.isNull() || !text.startsWith(u"file:"))
        return {};
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
