#include "import/BankTransactions.h"

#include "import/QYImport.h"

#include "foundation/Decimal.h"
#include "foundation/Identifiers.h"
#include "foundation/VariantNumber.h"

namespace {

std::optional<Decimal> amountOf(const QVariant& value)
{
    Decimal amount;
    switch (numberKindOf(value)) {
    case NumberKind::Signed: amount = Decimal(value.toLongLong()); break;
    case NumberKind::Unsigned: amount = Decimal::fromString(QString::number(value.toULongLong())); break;
    case NumberKind::Float:
    case NumberKind::Double: amount = Decimal::fromDouble(value.toDouble()); break;
    case NumberKind::Decimal: amount = value.value<Decimal>(); break;
    case NumberKind::None: return std::nullopt;
    }
    if (amount.isNaN())
        return std::nullopt;
    return amount.rounded(2);
}

QString printed(const QVariant& value)
{
    if (numberKindOf(value) == NumberKind::Decimal)
        return value.value<Decimal>().toString();
    return value.toString();
}

QVariant valueOrNull(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it == map.cend() ? QVariant::fromValue(nullptr) : *it;
}

} // namespace

namespace BankTransactions {

std::optional<QVariantMap> importRecord(const QVariantMap& transaction)
{
    if (transaction.isEmpty())
        return std::nullopt;
    const auto amount = amountOf(transaction.value(QStringLiteral("amount")));
    if (!amount)
        return std::nullopt;
    const Decimal gross = amount->isNegative() ? -*amount : *amount;
    QString grossText = gross.toString();
    if (!grossText.contains(u'.'))
        grossText += QStringLiteral(".0");

    const auto id = transaction.constFind(QStringLiteral("id"));
    QVariantMap record{
        {QStringLiteral("id"), QStringLiteral("MoneyMoney-") + (id == transaction.cend() ? zqUUID() : printed(*id))},
        {QStringLiteral("date"), valueOrNull(transaction, QStringLiteral("bookingDate"))},
        {QStringLiteral("datePayment"), valueOrNull(transaction, QStringLiteral("valueDate"))},
        {QStringLiteral("title"), valueOrNull(transaction, QStringLiteral("purpose"))},
        {QStringLiteral("notes"), valueOrNull(transaction, QStringLiteral("comment"))},
        {QStringLiteral("amountsOriginal"),
         QVariantMap{{QStringLiteral("gross"), grossText},
                     {QStringLiteral("currency"), valueOrNull(transaction, QStringLiteral("currency"))}}},
        {QStringLiteral("iban"), valueOrNull(transaction, QStringLiteral("accountNumber"))},
        {QStringLiteral("isCredit"), *amount > Decimal::zero()},
        {QStringLiteral("tags"), QVariantList{QStringLiteral("MoneyMoney")}},
    };
    const QVariant name = transaction.value(QStringLiteral("name"));
    if (name.typeId() == QMetaType::QString)
        record.insert(QStringLiteral("contact"), name.toString());
    const QVariant category = transaction.value(QStringLiteral("category"));
    if (category.typeId() == QMetaType::QString) {
        const QStringList parts = category.toString().split(u'\\', Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            record.insert(QStringLiteral("category"), parts.last());
    }
    return record;
}

int importMoneyMoneyTransactions(const QVariantList& transactions, QYImport& import, const QYImportSessionPtr& session)
{
    int handed = 0;
    for (const QVariant& transaction : transactions) {
        const auto record = importRecord(transaction.toMap());
        if (!record)
            continue;
        import.addImportWithJson(*record, session);
        ++handed;
    }
    return handed;
}

} // namespace BankTransactions
