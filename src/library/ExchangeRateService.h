#pragma once

#include "library/ExchangeRateResult.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// Where exchange rates come from: one answer per calendar day from the exchange-rate endpoint,
// listing every currency's value against a common base, kept in a memory cache and a disk cache.
// Requests run on the service's own network thread, never on the caller's.
//
// The endpoint's host and access token are user defaults (keys below); the token is sent only in
// the request and never logged. Days are the calendar days of the given instants in the service's
// time zone (the local one), so a document dated at local midnight gets the rate of its own day.
class ExchangeRateService
{
public:
    struct Options
    {
        QString scheme = QStringLiteral("https");
        int requestTimeoutMs = 30'000;  // longest silence between two packets of the answer
        int resourceTimeoutMs = 60'000; // longest time for the whole request
        QString cacheDirectory;         // empty: "xchange" in the user's data folder
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        UserDefaults* defaults = nullptr; // where host and token are read; null: the standard ones
    };

    using Completion = std::function<void(const ExchangeRateResult&)>;

    static ExchangeRateService& shared();

    ExchangeRateService();
    explicit ExchangeRateService(Options options);
    ~ExchangeRateService(); // cancels running requests
    ExchangeRateService(const ExchangeRateService&) = delete;
    ExchangeRateService& operator=(const ExchangeRateService&) = delete;

    // May go to the network. `completion` runs once, on the service's network thread.
    void fetchExchangeRate(const QString& from, const QString& to, const QDateTime& date, Completion completion);
    // Only the caches; equal codes give 1. Runs on the caller's thread and may read a cache file.
    std::optional<Decimal> cachedExchangeRate(const QString& from, const QString& to, const QDateTime& date);

    // "yyyy-MM-dd" of the instant's calendar day in the service's time zone.
    QString dateText(const QDateTime& date) const;
    QString cacheDirectory() const;

    // Answer lines are "CODE<tab>VALUE[<tab>...]" at any newline; later lines for a code win. A code
    // with no line, or whose value is not a positive number, has no rate, except the answer's base
    // currency, which counts 1 when it is not listed.
    static ExchangeRateResult parseRates(QStringView text, const QDateTime& date, const QString& from,
                                         const QString& to, const QString& baseCurrency);

    // User-default keys and their registered values: the host (with an optional port) and the
    // access token have no built-in value; the base currency of the answers is "EUR". A service
    // registers them on the defaults it reads when it is made.
    static QString hostKey();
    static QString tokenKey();
    static QString baseCurrencyKey();
    static void registerDefaults(UserDefaults& defaults);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
