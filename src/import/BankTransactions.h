#pragma once

#include "import/QYImportSession.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>

class QYImport;

// Transactions the banking application puts on the clipboard or in a drag, turned into records of
// the import's JSON form: one record without a file per transaction, whose uid comes from the
// transaction's own id, so that pasting the same transactions again reaches the same records.
namespace BankTransactions {

// The import record of one transaction; nothing when it has no numeric "amount". Amounts are read
// as decimals and rounded to cents, never through binary floating point.
std::optional<QVariantMap> importRecord(const QVariantMap& transaction);

// Hands each transaction's record to the import, in order; the number handed over.
int importMoneyMoneyTransactions(const QVariantList& transactions, QYImport& import, const QYImportSessionPtr& session);

} // namespace BankTransactions
