#pragma once

#include "export/token/QYToken.h"

// The gross amount of a document, in the library currency or its own, with or without cents. The
// family reads the amounts from the whole object: its key is only a label.
class QYTokenAmount : public QYToken
{
public:
    using QYToken::QYToken;
    QString className() const override { return QStringLiteral("QYTokenAmount"); }
    Result<std::optional<QString>, TokenObject::UnknownKey> transformedObject(const TokenObject& object) const override;
    // The value is a dictionary of the amounts (as the sample gives them).
    std::optional<QString> stringForValue(const QVariant& value, const std::optional<QString>& option) const override;
    QList<TokenOption> options() const override;
    QVariant sampleValue() const override;

protected:
    virtual Result<std::optional<QString>, TokenObject::UnknownKey>
    amountText(const TokenObject& object, const std::optional<QString>& option) const;
    // Grouping and two decimals in the user's locale.
    static std::optional<QString> formatAmount(const QVariant& amount);
    // The amount at `key` as amount text.
    static Result<std::optional<QString>, TokenObject::UnknownKey> readAmount(const TokenObject& object,
                                                                              const QString& key);
};
