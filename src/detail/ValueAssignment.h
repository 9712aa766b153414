#pragma once

#include "foundation/Decimal.h"

#include <QList>
#include <QString>
#include <Qt>

class DocumentSchema;
class QYFoundElement;

// What a click on a found value of the page does to the shown document. Saving is the caller's.
class ValueAssignment
{
public:
    struct Mode
    {
        bool tax = false; // Alt held, or a tax field has the focus
        bool add = false; // with Shift or Ctrl: the clicked tax is added to the document's tax
    };
    static Mode modeFor(Qt::KeyboardModifiers modifiers, const QString& activeKeyPath);

    enum class Outcome {
        Unchanged,
        Gross,
        TaxForRate,     // the tax details became the one configured rate
        TaxWithoutRate, // no configured rate matched: details emptied, the tax total set
        Date,
        Iban,
        Title,
    };

    // `rates` are the library's configured tax rates.
    static Outcome assign(DocumentSchema& document, const QYFoundElement& element, Mode mode,
                          const QList<Decimal>& rates);
    // A plain text value is taken as an IBAN.
    static Outcome assignText(DocumentSchema& document, const QString& text);
};
