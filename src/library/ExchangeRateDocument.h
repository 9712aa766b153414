#pragma once

#include "foundation/Decimal.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A document record as the exchange-rate updater sees it. The record layer implements it; every
// call happens on the queue of the record's context.
class ExchangeRateDocument
{
public:
    virtual ~ExchangeRateDocument() = default;

    virtual QString uid() const = 0;                 // null when the record has none
    virtual QString currencyCode() const = 0;        // null when the document has no currency
    virtual QString defaultCurrencyCode() const = 0; // the library's default currency
    virtual std::optional<QDateTime> date() const = 0;
    virtual std::optional<Decimal> gross() const = 0;

    // Sets exchangeRate, exchangeRateDate and amount (the gross in the default currency) together.
    virtual void setExchangeRate(const Decimal& rate, const QDateTime& rateDate, const Decimal& amount) = 0;
};
