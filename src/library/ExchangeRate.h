#pragma once

#include "foundation/Decimal.h"

#include <QDateTime>
#include <QString>

// The result of a rate lookup: `rate` turns an amount in `fromCurrency` into `toCurrency`.
struct ExchangeRate
{
    Decimal rate;
    QDateTime date; // the instant that was asked for
    QString fromCurrency;
    QString toCurrency;
};
