#pragma once

#include "foundation/ServiceSlot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

// The text finders of import and analysis that the value transformers fall back on: registered by
// the import layer (ServiceSlot). Without one, no dates or currencies are found and no IBAN passes
// the check.
class TransformerTextAnalysis
{
public:
    virtual ~TransformerTextAnalysis() = default;

    // The dates found in free text, in the order of their matches.
    virtual QList<QDateTime> findDatesInText(const QString& text, bool modeUSA) const = 0;
    // The currency finder's entries (maps); an entry's "currencyCode" may be the finder's null marker
    // for a sign it leaves unresolved.
    virtual QVariantList findInText(const QString& text, bool ocr, const QString& defaultCurrency) const = 0;
    // The bank parser's IBAN check of a normalised IBAN (upper case, no white space).
    virtual bool isValidIBAN(const QString& iban) const = 0;
};
