#pragma once

#include "foundation/ServiceSlot.h"

#include <QDateTime>
#include <QString>

// What the value transformers need of the library that is open: registered by the library layer
// (ServiceSlot). Without a registered environment the transformers read day-first dates and know no currency.
class TransformerEnvironment
{
public:
    virtual ~TransformerEnvironment() = default;

    // The library's "month before day" setting for typed dates; false when no library is open.
    virtual bool dateFormatMDY() const = 0;
    // The library's currency code; empty when no library is open.
    virtual QString currency() const = 0;
    // The moment typed dates are read against.
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};
