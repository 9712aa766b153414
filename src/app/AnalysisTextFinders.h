#pragma once

#include "foundation/TransformerTextAnalysis.h"

// The analysis's date, currency and IBAN finders for the value transformers of typed values.
class AnalysisTextFinders : public TransformerTextAnalysis
{
public:
    QList<QDateTime> findDatesInText(const QString& text, bool modeUSA) const override;
    QVariantList findInText(const QString& text, bool ocr, const QString& defaultCurrency) const override;
    bool isValidIBAN(const QString& iban) const override;
};
