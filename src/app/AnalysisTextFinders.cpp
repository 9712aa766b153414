#include "app/AnalysisTextFinders.h"

#include "import/analyze/QYReceiptParserBank.h"
#include "import/analyze/QYReceiptParserCurrency.h"
#include "import/analyze/QYReceiptParserDate.h"

QList<QDateTime> AnalysisTextFinders::findDatesInText(const QString& text, bool modeUSA) const
{
    return QYReceiptParserDate().findDatesInText(text, modeUSA);
}

QVariantList AnalysisTextFinders::findInText(const QString& text, bool ocr, const QString& defaultCurrency) const
{
    QVariantList found;
    for (const QVariantMap& entry : QYReceiptParserCurrency().findInText(text, ocr, defaultCurrency))
        found.append(entry);
    return found;
}

bool AnalysisTextFinders::isValidIBAN(const QString& iban) const
{
    return QYReceiptParserBank::validateIBAN(iban);
}
