#pragma once

#include "model/TaxRate.h"

#include <QMap>
#include <QString>

// The choices of the new-library form: the library's currency and its tax rates.
struct StateCreate
{
    QString currency;
    QMap<QString, TaxRate> taxRates; // rate key -> rate

    // The form's start: the currency of the user's locale ("USD" when it has none) and the
    // default rates of the locale's region.
    static StateCreate makeDefault();
};
