#include "detail/PdfContextMenu.h"

#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/AttributeKeys.h"
#include "model/ContactSchema.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"
#include "model/TaxRate.h"

#include <QRegularExpression>

namespace {

using Row = PdfContextMenu::Row;

PdfContextMenu::Item item(Row row, const char* title, bool enabled = true)
{
    return {row, QString::fromLatin1(title), std::nullopt, enabled};
}

} // namespace

QList<PdfContextMenu::Item> PdfContextMenu::items(const State& state)
{
    QList<Item> rows;
    if (state.onValue) {
        const QYFoundElement* e = state.document ? state.element : nullptr;
        if (dynamic_cast<const QYFoundNumber*>(e)) {
            rows.append(item(Row::SetAmount, "Set Amount"));
            for (const Decimal& rate : state.rates)
                rows.append(
                    {Row::SetTax, QStringLiteral("Set Tax as %1%").arg(zqKeyForTaxRate(rate.toDouble())), rate, true});
        } else if (dynamic_cast<const QYFoundDate*>(e)) {
            rows.append(item(Row::SetDate, "Set Date"));
            rows.append(item(Row::SetPaymentDate, "Set Payment Date"));
        } else if (dynamic_cast<const QYFoundIBAN*>(e)) {
            rows.append(item(Row::SetIban, "Set IBAN"));
            rows.append(item(Row::SetIbanForContact, "Set IBAN for Contact"));
        } else if (dynamic_cast<const QYFoundIdentifier*>(e)) {
            // The overlays' title candidates are the found texts of the page.
            rows.append(item(Row::SetTitle, "Set Title"));
            rows.append(item(Row::SetReference, "Set Reference"));
        }
        rows.append(item(Row::Separator, ""));
    }
    const bool selected = !state.selection.isEmpty();
    rows.append(item(Row::SelectionAsContact, "Set selection as contact", selected));
    rows.append(item(Row::SelectionAsReference, "Set selection as reference", selected));
    rows.append(item(Row::SelectionAsTitle, "Set selection as title", selected));
    rows.append(item(Row::SelectionToNote, "Add selection to note", selected));
    if (selected && state.document && state.document->hasBankPaymentData())
        rows.append(item(Row::PaymentWithPurpose, "Payment with purpose"));
    rows.append(item(Row::Separator, ""));
    rows.append(item(Row::PdfDocument, "PDF Document"));
    rows.append(item(Row::Separator, ""));
    return rows;
}

QString PdfContextMenu::normalizedSelection(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString(text).replace(space, QStringLiteral(" ")).trimmed();
}

PdfContextMenu::Effect PdfContextMenu::apply(const Item& item, DocumentSchema& document, const QYFoundElement* element,
                                             const QString& selection)
{
    const auto* number = dynamic_cast<const QYFoundNumber*>(element);
    const auto* date = dynamic_cast<const QYFoundDate*>(element);
    const bool iban = dynamic_cast<const QYFoundIBAN*>(element) != nullptr;
    const bool text = dynamic_cast<const QYFoundIdentifier*>(element) != nullptr;
    const QString selected = normalizedSelection(selection);
    switch (item.row) {
    case Row::SetAmount:
        if (!number)
            return Effect::Nothing;
        document.setZqGross(number->decimalNumber());
        return Effect::ChangedAndSave;
    case Row::SetTax:
        if (!number)
            return Effect::Nothing;
        if (item.rate) {
            // The other rates' details stay; the tax is their sum.
            document.zqSetTaxDetailWithPercent(item.rate->toDouble(), number->decimalNumber());
            document.zqTaxUpdateSum();
        } else {
            document.removeAllTaxValues();
            document.setValue(attr::tax, model::toVariant(number->decimalNumber()));
        }
        return Effect::ChangedAndSave;
    case Row::SetDate:
        if (!date || !date->date.isValid())
            return Effect::Nothing;
        document.setDayDate(date->date);
        return Effect::ChangedAndSave;
    case Row::SetPaymentDate:
        if (!date || !date->date.isValid())
            return Effect::Nothing;
        document.setZqPaymentDate(date->date);
        return Effect::ChangedAndSave;
    case Row::SetIban:
        if (!iban)
            return Effect::Nothing;
        document.setValue(attr::iban, element->string);
        return Effect::ChangedAndSave;
    case Row::SetIbanForContact:
        if (!iban)
            return Effect::Nothing;
        if (ContactSchema* contact = document.zqContact())
            contact->setValue(attr::iban, element->string);
        return Effect::ChangedAndSave; // saved also without a contact, then without change
    case Row::SetTitle:
        if (!text)
            return Effect::Nothing;
        document.setValue(attr::title, element->string);
        return Effect::ChangedAndSave;
    case Row::SetReference:
        if (!text)
            return Effect::Nothing;
        document.setValue(attr::name, element->string);
        return Effect::ChangedAndSave;
    case Row::SelectionAsContact:
        if (selected.isEmpty())
            return Effect::Nothing;
        document.zqAssignContactWithTitle(selected);
        return Effect::Changed;
    case Row::SelectionAsReference:
        if (selected.isEmpty())
            return Effect::Nothing;
        document.setValue(attr::name, selected);
        return Effect::Changed;
    case Row::SelectionAsTitle:
        if (selected.isEmpty())
            return Effect::Nothing;
        document.setValue(attr::title, selected);
        return Effect::Changed;
    case Row::SelectionToNote:
        if (selected.isEmpty())
            return Effect::Nothing;
        document.setValue(attr::notes, document.value(attr::notes).toString() + selected);
        return Effect::Changed;
    case Row::PaymentWithPurpose:
        return !selected.isEmpty() && document.hasBankPaymentData() ? Effect::Payment : Effect::Nothing;
    case Row::Separator:
    case Row::PdfDocument: return Effect::Nothing;
    }
    return Effect::Nothing;
}
