#pragma once

#include "foundation/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

class DocumentSchema;
class QYFoundElement;

// The PDF view's context menu without widgets: which rows it shows for the value under the
// pointer and the selected text, and what each row does to the shown document.
class PdfContextMenu
{
public:
    enum class Row {
        SetAmount,
        SetTax,
        SetDate,
        SetPaymentDate,
        SetIban,
        SetIbanForContact,
        SetTitle,
        SetReference,
        Separator,
        SelectionAsContact,
        SelectionAsReference,
        SelectionAsTitle,
        SelectionToNote,
        PaymentWithPurpose,
        PdfDocument, // the submenu of page actions
    };
    struct Item
    {
        Row row;
        QString title; // the localisation key, with a rate filled in
        std::optional<Decimal> rate;
        bool enabled = true;
    };
    struct State
    {
        bool onValue = false; // the pointer is on a found value's overlay
        const QYFoundElement* element = nullptr;
        const DocumentSchema* document = nullptr;
        QList<Decimal> rates; // the library's configured rates, ascending
        QString selection;    // normalised
    };
    // The rows in their order; hidden rows are left out, disabled ones say so.
    static QList<Item> items(const State& state);

    // White space runs made one blank, trimmed at both ends.
    static QString normalizedSelection(const QString& text);

    enum class Effect { Nothing, Changed, ChangedAndSave, Payment };
    // What the row does to the document; a found value's rows save at once, the selection's do not;
    // "Payment with purpose" changes nothing (the caller posts the payment with the selection).
    static Effect apply(const Item& item, DocumentSchema& document, const QYFoundElement* element,
                        const QString& selection);
};
