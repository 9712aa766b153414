#pragma once

#include "export/token/QYToken.h"

// The titles of the tags, sorted as the user's locale sorts without case, one blank between.
class QYTokenTags : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenTags"); }
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QVariant sampleValue() const override;
};
