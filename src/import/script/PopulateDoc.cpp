/*
 * Copies the "info" object of a script answer into a document, taking each value only when it has
 * the expected type. Values of the wrong type are skipped one by one, so a bad date does not stop
 * the amounts. Text and the OCR flag are written first, then the invoice values unless the caller
 * skips them. Two helpers describe the same object for the log, one by key names alone and one
 * with sensitive values shortened or masked.
 */
#include "import/script/PopulateDoc.h"

#include "foundation/DateUtils.h"
#include "foundation/DecimalConversion.h"
#include "foundation/DecimalUtils.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/VariantNumber.h"
#include "import/analyze/QYClassifier.h"
#include "import/analyze/QYReceiptParserBank.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QStringList>

namespace {

bool isNumber(const QVariant& value)
{
    return numberKindOf(value) != NumberKind::None;
}

// Gives nothing for a value that is not of a number kind, for a failed conversion and for NaN, so
// callers can calculate with what they get.
std::optional<Decimal> numberValue(const QVariant& value)
{
    if (!isNumber(value))
        return std::nullopt;
    std::optional<Decimal> number = zqDecimalNumberFromAny(value);
    if (!number || number->isNaN())
        return std::nullopt;
    return number;
}

// A whole number: an integer, or a number without a fraction.
std::optional<qint64> wholeNumber(const QVariant& value)
{
    // Integers are taken directly, without the detour through Decimal and double.
    const NumberKind kind = numberKindOf(value);
    if (kind == NumberKind::Signed || kind == NumberKind::Unsigned)
        return value.toLongLong();
    const std::optional<Decimal> number = numberValue(value);
    // A number equal to itself rounded to no decimals is whole: 45000.0 gives 45000, while 45000.5
    // gives nothing.
    if (!number || number->rounded(0) != *number)
        return std::nullopt;
    return static_cast<qint64>(number->toDouble());
}

bool isText(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

} // namespace

// Lists show their length after the key, so a map with a date and two tax entries reads "2 keys:
// date, taxes (2)". No value is written.
QString describeInfoKeys(const QVariantMap& info)
{
    QStringList parts;
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        const QVariant& value = it.value();
        if (value.metaType().id() == QMetaType::QVariantList)
            parts << QStringLiteral("%1 (%2)").arg(it.key()).arg(value.toList().size());
        else
            parts << it.key();
    }
    return QStringLiteral("%1 keys: ").arg(info.size()) + parts.join(QStringLiteral(", "));
}

// Works on a copy, so the caller's map keeps its full values. The text is replaced by its length,
// as in "<1200 characters>", the IBAN is masked, and "found" is dropped.
QString describeInfoForDebug(const QVariantMap& info)
{
    QVariantMap shown = info;
    if (isText(shown.value(QStringLiteral("text"))))
        shown.insert(QStringLiteral("text"),
                     QStringLiteral("<%1 characters>").arg(shown.value(QStringLiteral("text")).toString().size()));
    if (isText(shown.value(QStringLiteral("iban"))))
        shown.insert(QStringLiteral("iban"),
                     QYReceiptParserBank::masked(shown.value(QStringLiteral("iban")).toString()));
    shown.remove(QStringLiteral("found"));
    return zqJSONString(shown);
}

void populateDoc(const std::optional<QVariantMap>& answer, DocumentSchema& doc, bool skipValues)
{
    const QVariant infoValue = answer ? answer->value(QStringLiteral("info")) : QVariant();
    // Without an "info" object the document is left entirely untouched, including the OCR flag and
    // currency that are otherwise set below.
    if (!answer || answer->isEmpty() || infoValue.metaType().id() != QMetaType::QVariantMap) {
        MuraLogger::warning(QStringLiteral("No info object found in import data"));
        return;
    }
    const QVariantMap info = infoValue.toMap();
    // Document text, amounts and the IBAN stay out of the lines above debug level.
    MuraLogger::info(QStringLiteral("Populate doc: ") + describeInfoKeys(info));
    MuraLogger::debug(QStringLiteral("Populate doc values: ") + describeInfoForDebug(info));

    if (const QVariant text = info.value(QStringLiteral("text")); isText(text)) {
        doc.setValue(attr::content, text.toString());
        // The token string is computed from the document, not from the text, so the new content
        // has to be stored first.
        doc.setValue(attr::metaData, QYClassifier::tokenStringForPosition(doc));
    }
    // The flag is reset before the answer is read, so an earlier true does not survive an answer
    // without a boolean "ocr".
    doc.setValue(attr::ocr, false);
    if (const QVariant ocr = info.value(QStringLiteral("ocr")); ocr.metaType().id() == QMetaType::Bool)
        doc.setValue(attr::ocr, ocr.toBool());
    // From here on come date, amounts, IBAN and currency; a caller that skips values still gets
    // the content, its tokens and the OCR flag.
    if (skipValues)
        return;

    // Two conditions guard the date: the day count must be whole and must convert to a date.
    // Otherwise the document keeps the date it has.
    if (const std::optional<qint64> days = wholeNumber(info.value(QStringLiteral("date"))))
        if (const std::optional<QDateTime> date = mura::dateFromDays(*days))
            doc.setValue(attr::date, *date);
    if (const std::optional<Decimal> gross = numberValue(info.value(QStringLiteral("gross"))))
        doc.setValue(attr::gross, QVariant::fromValue(mura::twoDigits(*gross)));
    if (const std::optional<Decimal> taxValue = numberValue(info.value(QStringLiteral("tax")))) {
        const Decimal tax = mura::twoDigits(*taxValue);
        // The test comes after the reduction to two digits, so a tax that becomes zero there is
        // treated as none: neither the total nor any detail is written.
        if (!tax.isZero()) {
            doc.setValue(attr::tax, QVariant::fromValue(tax));
            const QVariant taxes = info.value(QStringLiteral("taxes"));
            // A single "taxRate" takes precedence and is given the whole tax; the "taxes" list is
            // read only when that rate is missing or not a number.
            if (const std::optional<Decimal> rate = numberValue(info.value(QStringLiteral("taxRate")))) {
                doc.zqSetTaxDetailWithPercent(rate->toDouble(), tax);
            } else if (taxes.metaType().id() == QMetaType::QVariantList) {
                // Each entry is a pair of rate and amount. From [[19, 3.8], [7, 0], [0, 5]] only
                // the first is stored: the second has no amount and the third no positive rate. A
                // malformed entry is passed over without ending the loop.
                for (const QVariant& entry : taxes.toList()) {
                    if (entry.metaType().id() != QMetaType::QVariantList)
                        continue;
                    const QVariantList pair = entry.toList();
                    if (pair.size() < 2)
                        continue;
                    const std::optional<Decimal> entryRate = numberValue(pair[0]);
                    const std::optional<Decimal> amount = numberValue(pair[1]);
                    if (entryRate && amount && entryRate->toDouble() > 0 && !amount->isZero())
                        doc.zqSetTaxDetailWithPercent(entryRate->toDouble(), *amount);
                }
            }
        }
    }
    if (const QVariant iban = info.value(QStringLiteral("iban")); isText(iban))
        doc.setValue(attr::iban, iban.toString());
    // Unlike the other values, the currency is written even when the answer has none: the
    // document's default then replaces what was there.
    const QVariant currency = info.value(QStringLiteral("currency"));
    doc.setValue(attr::currencyCode, isText(currency) ? currency.toString() : doc.defaultCurrencyCode());
}
