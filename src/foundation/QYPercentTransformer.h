#pragma once

#include "foundation/QYDecimalTransformer.h"

// A fraction shown as a percentage ("19.00%" for 0.19); typed percentages are divided by 100.
class QYPercentTransformer : public QYDecimalTransformer
{
public:
    QVariant reverseTransformedValue(const QVariant& value) const override;
    // The sign of a negative value comes before the digits, as in "-19.00%".
    QString myFormatString() const override { return QStringLiteral("0.00%"); }
};
