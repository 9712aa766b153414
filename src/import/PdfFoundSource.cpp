#include "import/PdfFoundSource.h"

#include "pdf/SmartPDFDocument.h"

std::optional<FoundDocumentSource::Extracted> PdfFoundSource::extract(const QByteArray& pdf, int maxPageCount)
{
    return extractNow(pdf, maxPageCount);
}

std::optional<FoundDocumentSource::Extracted> PdfFoundSource::extractNow(const QByteArray& pdf, int maxPageCount)
{
    const auto document = SmartPDFDocument::fromData(pdf);
    if (!document)
        return std::nullopt;
    const SmartFoundDocument found = document->extractFoundWordsAndLastPage(maxPageCount);
    const auto json = found.toData();
    if (!json)
        return std::nullopt;
    return Extracted{*json, found.text};
}
