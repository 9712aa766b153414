#pragma once

#include "foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class DocumentSchema;

// The columns of the CSV and spreadsheet exports and of the report: the catalogue of columns the
// program knows (plus one per tax rate of the library), a stored configuration merged with it,
// and the values of one document's row. A configuration is a list of entries with "id", "title",
// "hidden", "fixed", "col", "align", "sum" and "wrapped"; a missing key counts as false or 0.
class ExportColumns
{
public:
    // The 18 fixed columns, then one per tax rate in ascending order; "%@" in the titles of the
    // amounts in the library currency is `currency`.
    static QVariantList catalogue(const QString& currency, const QList<Decimal>& taxRates);
    // The stored configuration (nothing: none stored) merged with the catalogue: an entry keeps
    // its place, its title and whether it is hidden, and takes the rest from the catalogue;
    // columns new to the catalogue are added at the end; stored columns the catalogue no longer
    // has (a removed tax rate) stay where they are.
    static QVariantList merged(const std::optional<QVariantList>& stored, const QString& currency,
                               const QList<Decimal>& taxRates);
    // The entry at `source` moved to the drop position `to` (between rows: 0 is above the first).
    static QVariantList moved(const QVariantList& columns, qsizetype source, qsizetype to);
    // The row of one document by column id; with `sign`, the amounts of an expense are negative.
    // Values are texts, decimals or dates; a value the document lacks is the empty text. Amounts
    // are rounded to their currency's smallest unit, as they are shown; there is a value for each
    // tax rate of the library and each rate the document carries.
    static QVariantMap valuesForDocumentSchema(const DocumentSchema& document, bool sign);
    // The same with the library's tax rates given, for rows of many documents of one library.
    static QVariantMap valuesForDocumentSchema(const DocumentSchema& document, bool sign,
                                               const QList<Decimal>& libraryRates);
    // The tax rates of the library the document belongs to.
    static QList<Decimal> libraryTaxRates(const DocumentSchema& document);
    // The configuration with a column for every tax rate the documents carry, also one the
    // library's list no longer has: a column the configuration lacks is added, shown, at the end;
    // the others stay as they are (a stored one hidden stays hidden).
    static QVariantList withTaxRatesOf(const QVariantList& columns, const QList<DocumentSchema*>& documents);
    // Whether a column's amounts are in each document's own currency ("gross", "tax", the tax
    // rates' columns) rather than the library's: such a column has no one sum over currencies.
    static bool isInDocumentCurrency(const QString& id);
    // The id of a tax rate's column ("tax19", "tax5.5").
    static QString taxColumnId(const Decimal& rate);
};
