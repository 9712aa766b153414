#pragma once

#include <QString>

// Why a rate lookup failed.
class ExchangeRateError
{
public:
    enum class Kind {
        networkError,         // no HTTP answer, or a status other than 200
        invalidCurrencyCode,  // the request URL cannot be formed (no host configured, bad host); `detail` says which
        parsingError,         // the answer is not UTF-8
        noDataAvailable,      // the answer is empty
        sameCurrency,         // source and target are the same code
        currencyNotAvailable, // the answer has no usable value for one of the codes
        transportError,       // the connection failed or timed out; `detail` is the network layer's text
    };

    ExchangeRateError() = default;
    explicit ExchangeRateError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    // The wrapped error's text (network and transport errors), the missing code, or what is wrong
    // with the exchange-rate source's setting.
    QString detail() const { return m_detail; }

    QString errorDescription() const
    {
        switch (m_kind) {
        case Kind::networkError: return QStringLiteral("Network error: ") + m_detail;
        case Kind::invalidCurrencyCode:
            return m_detail.isEmpty() ? QStringLiteral("Invalid currency code provided") : m_detail;
        case Kind::parsingError: return QStringLiteral("Failed to parse exchange rate data");
        case Kind::noDataAvailable: return QStringLiteral("No exchange rate data available");
        case Kind::sameCurrency: return QStringLiteral("Source and target currencies are the same");
        case Kind::currencyNotAvailable: return QStringLiteral("No exchange rate available for ") + m_detail;
        case Kind::transportError: return m_detail;
        }
        return {};
    }

private:
    Kind m_kind = Kind::networkError;
    QString m_detail;
};
