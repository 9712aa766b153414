#pragma once

#include "foundation/Decimal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class DocumentSchema;
namespace pugi {
class xml_node;
}

// The DATEV package of an export ("DATEV.zip"): the index "document.xml", each document's PDF and
// one booking file per document, in the layout of DATEV's XML interface for documents. Documents
// without an amount, a date or a PDF are left out (logged).
class QYExportDATEV
{
public:
    // The system named in the files; the product's domain.
    static inline const QString kGeneratingSystem = QStringLiteral("quenby.de");

    // False when the archive, or a file in it, could not be written. The documents left out are
    // added to `leftOut` as "<title>: <reason>", and the number of those in it to `included`.
    static bool exportDATEVForPositions(const QList<DocumentSchema*>& documents, const QString& zipPath,
                                        QStringList* leftOut = nullptr, int* included = nullptr);
    // One booking line of a document: its amount, the tax rate (none for the rest of the gross) and
    // the invoice id.
    static void legderElementFromDoc(pugi::xml_node parent, const DocumentSchema& document, const Decimal& amount,
                                     const std::optional<Decimal>& tax, const QString& invoiceID);
    // The invoice id of a document: its invoice number (`reference`) where it has one, else its
    // reference number (`name`), else its uid; the first of them that holds any of A-Z, a-z,
    // 0-9 and $&%*+-/, with every other character dropped, at most 12 characters. A title is never
    // an id: many documents share words of their titles.
    static QString invoiceID(const DocumentSchema& document);
    // The same, made unique among the ids `used` so far in one archive (a second "RE-1" becomes
    // "RE-1-2"), and added to them.
    static QString uniqueInvoiceID(const DocumentSchema& document, QSet<QString>& used);
    // Text as XML can hold it: control characters (which no XML 1.0 document may contain, not even
    // as references) are dropped, line breaks and tabs become blanks.
    static QString xmlText(const QString& text);
    // An amount as DATEV reads it: rounded to the currency's smallest unit, with a period and
    // that many decimals ("119.12", "-50.00", "1235" for yen).
    static QString amountText(const Decimal& amount, const QString& currency);
    // The currency a document is booked in: its own, else the library's.
    static QString currencyOf(const DocumentSchema& document);
    // The gross split into booking lines: per tax entry the gross its tax stands for, the rest
    // without tax. A credit note (a negative gross) is split as its amount and every line keeps
    // its sign, whatever sign its tax entries were stored with: -100 with 19 % / 10.00 gives
    // -62.63 at 19 % and -37.37 without tax.
    static QList<std::pair<Decimal, std::optional<Decimal>>>
    bookingLines(const Decimal& gross, const QList<std::pair<Decimal, Decimal>>& taxes);
};
