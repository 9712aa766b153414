#pragma once

#include "foundation/QYDecimalTransformer.h"

// The transformer of amount fields and columns: a decimal number with two decimals.
class QYAmountTransformer : public QYDecimalTransformer
{
};
