#pragma once

#include "import/script/FoundDocumentSource.h"

// The feature script's input from the PDF engine: the words of the first pages and the whole
// text of the document. The engine's documents are independent of each other, so the import
// extracts on its own threads (extractNow); extract() is the same for callers on the main thread.
class PdfFoundSource : public FoundDocumentSource
{
public:
    std::optional<Extracted> extract(const QByteArray& pdf, int maxPageCount) override;
    static std::optional<Extracted> extractNow(const QByteArray& pdf, int maxPageCount);
};
