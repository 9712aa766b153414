#pragma once

#include "export/PdfExport.h"

#include <QSizeF>
#include <QVariantList>

class LocalSchema;

// What an export writes, as this computer's settings record keeps it.
struct ExportOptions
{
    bool datev = false;
    bool xls = false;
    int xlsGrouped = 0; // 0 one sheet, 1 per category, 2 per contact
    bool csv = false;
    bool json = false;
    bool pdf = false;
    int pdfMode = 0; // 1: one joined file, else one file per document
    bool pdfFormatted = false;
    bool pdfDuplex = false;
    bool original = false;
    bool zip = false;
    bool sign = false;
    QVariantList columns;
    // The corner texts of formatted sheets and their paper.
    PdfCornerTemplates corners;
    QSizeF paper = PdfExport::defaultPaperSize();

    // At least one format is chosen.
    bool canExport() const { return datev || xls || csv || json || pdf || original; }
    // The options of this computer's record, with the corner templates of the open library.
    static ExportOptions fromLocal(const LocalSchema& local, const QVariantList& columns);
};
