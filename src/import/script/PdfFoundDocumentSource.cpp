/*
 * Opens the PDF bytes, extracts words and text in one step, and encodes the result as JSON; a PDF
 * that does not open or a failed encoding gives nothing.
 */
#include "import/script/PdfFoundDocumentSource.h"

#include "pdf/SmartPDFDocument.h"

std::optional<FoundDocumentSource::Extracted> PdfFoundDocumentSource::extract(const QByteArray& pdf, int maxPageCount)
{
    const SmartPDFDocument::Ptr document = SmartPDFDocument::fromData(pdf);
    if (!document)
        return std::nullopt;
    const SmartFoundDocument found = document->extractFoundWordsAndLastPage(maxPageCount);
    const std::optional<QByteArray> json = found.toData();
    if (!json)
        return std::nullopt;
    // The text is also returned beside the JSON, so a caller can test it without decoding.
    return Extracted{*json, found.text};
}
