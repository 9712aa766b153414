/*
 * Turns a clicked page value into one change of the document, chosen by the element's dynamic
 * type, and reports which change it was. A number goes to the gross or, in tax mode, to the tax,
 * where the document's current gross decides whether a configured rate takes it. modeFor turns the
 * modifier keys and the focused key path into the mode that assign expects.
 */
#include "detail/ValueAssignment.h"

#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"
#include "detail/TaxValues.h"
#include "foundation/MuraLogger.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"

ValueAssignment::Mode ValueAssignment::modeFor(Qt::KeyboardModifiers modifiers, const QString& activeKeyPath)
{
    Mode mode;
    mode.tax = modifiers.testFlag(Qt::AltModifier) || activeKeyPath == u"tax";
    mode.add = modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::ControlModifier);
    return mode;
}

ValueAssignment::Outcome ValueAssignment::assign(DocumentSchema& document, const QYFoundElement& element, Mode mode,
                                                 const QList<Decimal>& rates)
{
    if (const auto* number = dynamic_cast<const QYFoundNumber*>(&element)) {
        if (!mode.tax) {
            document.setZqGross(number->decimalNumber());
            return Outcome::Gross;
        }
        Decimal tax = number->decimalNumber();
        if (mode.add)
            tax += document.decimalValue(attr::tax).value_or(Decimal::zero());
        // No rate without a gross that holds the tax: nothing is divided by zero.
        const std::optional<Decimal> rate = TaxValues::rateFromGross(document.zqGross(), tax);
        // Rounding to one place lets a tax that was itself rounded to the cent still meet its
        // rate: 7.98 in a gross of 50.00 gives 798 / 42.02 = 18.99, which becomes 19.0.
        const std::optional<Decimal> rounded = rate ? std::optional(rate->rounded(1)) : std::nullopt;
        MuraLogger::debug(QStringLiteral("#detail Found rate for %1: %2")
                              .arg(tax.toString(), rounded ? rounded->toString() : QStringLiteral("none")));
        if (rounded && rates.contains(*rounded)) {
            document.setTaxForRate(tax, rounded->toDouble());
            return Outcome::TaxForRate;
        }
        // The details go before the total is set, so no per-rate amounts stay beside a total that
        // matches none of the rates.
        document.removeAllTaxValues();
        document.setValue(attr::tax, model::toVariant(tax));
        return Outcome::TaxWithoutRate;
    }
    if (const auto* date = dynamic_cast<const QYFoundDate*>(&element)) {
        if (!date->date.isValid())
            return Outcome::Unchanged;
        document.setDayDate(date->date);
        return Outcome::Date;
    }
    if (dynamic_cast<const QYFoundIBAN*>(&element)) {
        document.setValue(attr::iban, element.string);
        return Outcome::Iban;
    }
    if (dynamic_cast<const QYFoundIdentifier*>(&element)) {
        document.setValue(attr::title, element.string);
        return Outcome::Title;
    }
    return Outcome::Unchanged;
}

ValueAssignment::Outcome ValueAssignment::assignText(DocumentSchema& document, const QString& text)
{
    document.setValue(attr::iban, text);
    return Outcome::Iban;
}
