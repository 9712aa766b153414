#pragma once

#include "foundation/Decimal.h"

#include <optional>

class DocumentSchema;

// The rules of the amount pane that need no window: its height by currency, and the exchange rate
// a converted amount typed by hand gives.
class AmountRules
{
public:
    static constexpr int kDefaultCurrencyHeight = 57;
    static constexpr int kForeignCurrencyHeight = 83;
    // A document without a currency code counts as foreign.
    static int paneHeight(bool isDefaultCurrency);

    // amount / gross when both are above zero; nothing otherwise.
    static std::optional<Decimal> exchangeRate(const std::optional<Decimal>& gross,
                                               const std::optional<Decimal>& convertedAmount);

    // Sets the document's exchange rate from its gross and converted amount, and clears the rate
    // date, since the rate is now the user's own. False (nothing changed) when the rule does not apply.
    static bool applyConvertedAmount(DocumentSchema& document);
};
