/*
 * Brings IBAN text into one compact form for both directions, so "de12 3456" becomes "DE123456".
 * Showing does not check it; only reading back does.
 */
#include "foundation/QYIBANTransformer.h"

#include "foundation/TextUtils.h"
#include "foundation/TransformerTextAnalysis.h"

QString QYIBANTransformer::normalized(const QVariant& value)
{
    QString text = mura::toString(value).toUpper();
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

QVariant QYIBANTransformer::transformedValue(const QVariant& value) const
{
    return normalized(value);
}

QVariant QYIBANTransformer::reverseTransformedValue(const QVariant& value) const
{
    const QString iban = normalized(value);
    const auto analysis = ServiceSlot<TransformerTextAnalysis>::get();
    // With no analysis registered, no text is accepted.
    if (analysis && analysis->isValidIBAN(iban))
        return iban;
    return QString();
}
