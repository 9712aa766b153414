#pragma once

#include "foundation/QYDecimalTransformer.h"

// Exchange rates as text with five decimals; typed rates are read like any decimal number.
class QYExchangeTransformer : public QYDecimalTransformer
{
public:
    QString myFormatString() const override { return QStringLiteral("#,##0.00000"); }
};
