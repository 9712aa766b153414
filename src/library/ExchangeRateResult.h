#pragma once

#include "library/ExchangeRate.h"
#include "library/ExchangeRateError.h"

#include <optional>

// A rate or the reason there is none.
class ExchangeRateResult
{
public:
    ExchangeRateResult(ExchangeRate rate) : m_rate(std::move(rate)) {}         // NOLINT: implicit like a value
    ExchangeRateResult(ExchangeRateError error) : m_error(std::move(error)) {} // NOLINT

    bool ok() const { return m_rate.has_value(); }
    const ExchangeRate& value() const { return *m_rate; }
    const ExchangeRateError& error() const { return m_error; }

private:
    std::optional<ExchangeRate> m_rate;
    ExchangeRateError m_error;
};
