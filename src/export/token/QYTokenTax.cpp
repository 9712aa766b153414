#include "export/token/QYTokenTax.h"

#include "foundation/Decimal.h"

Result<std::optional<QString>, TokenObject::UnknownKey>
QYTokenTax::amountText(const TokenObject& object, const std::optional<QString>& option) const
{
    return readAmount(object, option == u"original" ? QStringLiteral("zqReadTax") : QStringLiteral("taxNormalized"));
}

QVariant QYTokenTax::sampleValue() const
{
    const QVariant amount = QVariant::fromValue(Decimal::fromString(u"19.00"));
    return QVariantMap{{QStringLiteral("zqReadTax"), amount}, {QStringLiteral("taxNormalized"), amount}};
}
