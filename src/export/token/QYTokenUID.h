#pragma once

#include "export/token/QYToken.h"

// The uid of a record, whole or its last six characters.
class QYTokenUID : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenUID"); }
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QList<TokenOption> options() const override;
    QVariant sampleValue() const override { return QStringLiteral("08105834d80b4c6c9cf5027b6cd4027e"); }
};
