#pragma once

#include "foundation/Decimal.h"

#include <QList>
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
    // The first run of 1 to 12 characters of A-Z, a-z, 0-9 and $&%*+-/ in the reference number, else
    // the title, else the uid; nothing when that text has none.
    static std::optional<QString> invoiceID(const DocumentSchema& document);
    // The gross split into booking lines: per tax entry the gross its tax stands for, the rest
    // without tax.
    static QList<std::pair<Decimal, std::optional<Decimal>>>
    bookingLines(const Decimal& gross, const QList<std::pair<Decimal, Decimal>>& taxes);
};
