#pragma once

#include "foundation/Decimal.h"

// One entry of a document's tax details: the rate in percent and the tax at that rate, rounded
// to two decimal places.
class TaxDetail
{
public:
    TaxDetail(double percent, const Decimal& amount) : m_percent(percent), m_amount(amount) {}

    double percent() const { return m_percent; }
    Decimal amount() const { return m_amount; }

private:
    double m_percent;
    Decimal m_amount;
};
