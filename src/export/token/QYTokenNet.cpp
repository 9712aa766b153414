#include "export/token/QYTokenNet.h"

#include "foundation/Decimal.h"

Result<std::optional<QString>, TokenObject::UnknownKey>
QYTokenNet::amountText(const TokenObject& object, const std::optional<QString>& option) const
{
    return readAmount(object, option == u"original" ? QStringLiteral("zqReadNet") : QStringLiteral("netNormalized"));
}

QVariant QYTokenNet::sampleValue() const
{
    const QVariant amount = QVariant::fromValue(Decimal::fromString(u"100.00"));
    return QVariantMap{{QStringLiteral("zqReadNet"), amount}, {QStringLiteral("netNormalized"), amount}};
}
