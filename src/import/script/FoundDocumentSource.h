#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the feature script's input comes from: the PDF engine opens the bytes and extracts the
// words of the first pages and of the last one and the whole text, in the extracted-content JSON
// form. Runs on the
// main thread (the import hops there for it).
class FoundDocumentSource
{
public:
    struct Extracted
    {
        QByteArray json;             // the extracted document as compact JSON
        std::optional<QString> text; // the text of the whole document, when it has one
    };

    virtual ~FoundDocumentSource() = default;
    // Nothing when the bytes are no PDF.
    virtual std::optional<Extracted> extract(const QByteArray& pdf, int maxPageCount) = 0;
};
