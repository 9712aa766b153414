#pragma once

#include "store/ManagedObjectContext.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The currencies a library offers in its currency pop-ups.
class LibraryCurrencies
{
public:
    // The 321 codes of the currency lists, alphabetical (current and historic ISO 4217 codes and a
    // few digital currencies); the new-library form's picker uses it too.
    static const QStringList& currencyCodeTable();

    // One entry {"name": code} each: the library currency, the codes of confirmed live documents in
    // other currencies (distinct, ascending), the separator "---", then the whole table. Codes are
    // not de-duplicated across the groups. Without a context the middle group is empty.
    static QVariantList supportedCurrencies(ManagedObjectContext* moc, const QString& libraryCurrency);

    static QVariantMap entry(const QString& code);
};
