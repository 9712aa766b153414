#include "library/StateCreate.h"

#include <QLocale>

StateCreate StateCreate::makeDefault()
{
    StateCreate state;
    state.currency = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
    if (state.currency.isEmpty())
        state.currency = QStringLiteral("USD");
    state.taxRates = TaxRate::defaultRates();
    return state;
}
