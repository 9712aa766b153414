#pragma once

#include "export/token/QYToken.h"

// The reference counter, with at least as many digits as the option says (2 to 10), zeros in front.
class QYTokenCounter : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenCounter"); }
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QList<TokenOption> options() const override;
    QVariant sampleValue() const override { return libraryCounter(); }
};
