#include "export/ExportOptions.h"

#include "model/LocalSchema.h"

ExportOptions ExportOptions::fromLocal(const LocalSchema& local, const QVariantList& columns)
{
    const auto flag = [&](const char* key) { return local.value(QString::fromLatin1(key)).toBool(); };
    const auto number = [&](const char* key) { return local.value(QString::fromLatin1(key)).toInt(); };
    ExportOptions options;
    options.datev = flag("lExportDATEV");
    options.xls = flag("lExportXLS");
    options.xlsGrouped = number("lExportXLSGrouped");
    options.csv = flag("lExportCSV");
    options.json = flag("lExportJSON");
    options.pdf = flag("lExportPDF");
    options.pdfMode = number("lExportPDFMode");
    options.pdfFormatted = flag("lExportPDFFormatted");
    options.pdfDuplex = flag("lExportPDFDuplex");
    options.original = flag("lExportOriginal");
    options.zip = flag("lExportZIP");
    options.sign = flag("lExportSign");
    options.columns = columns;
    options.corners = PdfCornerTemplates::ofCurrentLibrary();
    return options;
}
