#pragma once

#include "export/token/QYTokenAmount.h"

// The tax amount: "original" in the document's currency, anything else in the library currency.
class QYTokenTax : public QYTokenAmount
{
public:
    using QYTokenAmount::QYTokenAmount;
    QString className() const override { return QStringLiteral("QYTokenTax"); }
    QVariant sampleValue() const override;

protected:
    Result<std::optional<QString>, TokenObject::UnknownKey>
    amountText(const TokenObject& object, const std::optional<QString>& option) const override;
};
