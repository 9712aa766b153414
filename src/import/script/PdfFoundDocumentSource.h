#pragma once

#include "import/script/FoundDocumentSource.h"

// The feature script's input from the PDF engine: the words of the first pages and the text of
// the whole document, as the engine extracts them.
class PdfFoundDocumentSource : public FoundDocumentSource
{
public:
    std::optional<Extracted> extract(const QByteArray& pdf, int maxPageCount) override;
};
