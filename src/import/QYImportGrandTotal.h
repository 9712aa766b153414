#pragma once

#include "foundation/Result.h"

#include <QString>
#include <QVariantList>

// The invoices of the invoicing program GrandTotal as it hands them over on this system: a file
// of its records (a property list holding a list of them) that the program exported and the user
// opens with this one or picks in the import from GrandTotal.
class QYImportGrandTotal
{
public:
    // The records of the file; a failure with the text to tell the user (a key of the string
    // table) when the file cannot be read, is empty, or holds no list of records.
    static Result<QVariantList, QString> invoicesFromFile(const QString& path);
};
