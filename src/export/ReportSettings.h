#pragma once

#include <QString>
#include <QVariantList>

class LocalSchema;

// The report's choices, kept per computer in the library's own settings record: the title, the
// sum row, signed amounts, landscape paper, the documents' PDFs after the table (as stored or as
// formatted pages) and the columns (the export's column entries: "id", "title", "hidden", "fixed",
// "align").
struct ReportSettings
{
    QString titleString;
    bool showSum = false;
    bool showSign = false;
    bool showLandscape = false;
    bool attach = false;
    bool attachFormatted = false;
    QVariantList columns;

    // The stored choices; the columns merged with the catalogue of the library's currency and tax rates.
    static ReportSettings load(const LocalSchema& local, const QString& currency, const QVariantList& catalogue);
    // Writes every choice into the record (not saved).
    void store(LocalSchema& local) const;
};
