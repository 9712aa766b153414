#pragma once

#include "export/token/QYToken.h"

// A currency code, written as the code, the local name of the currency or its symbol.
class QYTokenCurrency : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenCurrency"); }
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QList<TokenOption> options() const override;
    QVariant sampleValue() const override { return QStringLiteral("EUR"); }
};
