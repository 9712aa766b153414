#pragma once

#include "foundation/Decimal.h"

#include <QDateTime>

#include <memory>
#include <optional>

class ExchangeRateDocument;
class ExchangeRateDocumentContext;
class ExchangeRateService;

// Keeps a foreign-currency document's exchange rate, rate date and converted amount filled from
// the exchange-rate service.
class QYExchangeRate
{
public:
    static QYExchangeRate& shared();
    explicit QYExchangeRate(ExchangeRateService& exchangeService);

    // From the caches only, never waiting for the network; does not save. False only when a rate
    // was needed and the caches had none. Call on the queue of the record's context.
    bool updateExchangeRateFromCache(ExchangeRateDocument& document);

    // Fetches the rate in the background, then writes and saves the document on its context's
    // queue. The document's fields are read now, so call on that queue. The answer is dropped
    // when the document's currency, default currency or date changed meanwhile: a late answer
    // for an old request never overwrites the rate of a newer one.
    void asyncUpdateExchangeRateForDocument(ExchangeRateDocument& document,
                                            std::weak_ptr<ExchangeRateDocumentContext> context);

    // The document's date, or the start of the current day in the local time zone.
    static QDateTime lookupDate(const std::optional<QDateTime>& documentDate);
    // Gross (0 when none) times the rate, rounded half away from zero to 2 places.
    static Decimal convertedAmount(const std::optional<Decimal>& gross, const Decimal& rate);

private:
    ExchangeRateService& m_exchangeService;
};
