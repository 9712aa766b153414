#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The invoices of the invoicing program GrandTotal, as it hands them over (exported to a file, or
// on the clipboard), turned into objects of the document JSON form. The document's uid is the
// invoice's, so a second import of the same invoice finds the document of the first: the object's
// duplicate keys let it change only the dates and the amounts there.
class GrandTotalRecords
{
public:
    // The import object of one record; nothing for a record without a text "uid". With
    // `showAllDuplicates` an existing document is also marked as a duplicate.
    static std::optional<QVariantMap> importObject(const QVariantMap& record, bool showAllDuplicates);

    // A date value unchanged; a text in the internet date-time form (2024-03-01T09:30:00Z, or with
    // an offset such as +01:00); nothing for anything else.
    static std::optional<QDateTime> grandTotalDate(const QVariant& value);

    // Tags a record may bring from its "customFields"/"tags"; the rest are left out (and logged).
    // Each new tag is a record of the library: thousands of them from one invoice would keep the
    // library busy for minutes.
    static constexpr int kMaxTags = 100;

    // "GrandTotal", the comma-separated names of "customFields"/"tags" (at most kMaxTags of them),
    // then "e-invoice" when the record carries an electronic invoice.
    static QStringList tags(const QVariantMap& record);
    // [rate, tax] texts of each "taxes" entry that has both, in order.
    static QVariantList taxPairs(const QVariantMap& record);
    // The XML of the record's first electronic invoice file; nothing when there is none.
    static std::optional<QByteArray> electronicInvoice(const QVariantMap& record);
};
