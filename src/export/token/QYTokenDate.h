#pragma once

#include "export/token/QYToken.h"

// A date ("date", "paymentDate", "today"), written as ISO date, in the short local form or as one
// of its parts; "relative" is read too but not offered.
class QYTokenDate : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenDate"); }
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QList<TokenOption> options() const override;
    QVariant sampleValue() const override;
};
