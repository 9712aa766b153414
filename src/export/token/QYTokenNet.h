#pragma once

#include "export/token/QYTokenAmount.h"

// The net amount: "original" in the document's currency, anything else in the library currency.
class QYTokenNet : public QYTokenAmount
{
public:
    using QYTokenAmount::QYTokenAmount;
    QString className() const override { return QStringLiteral("QYTokenNet"); }
    QVariant sampleValue() const override;

protected:
    Result<std::optional<QString>, TokenObject::UnknownKey>
    amountText(const TokenObject& object, const std::optional<QString>& option) const override;
};
