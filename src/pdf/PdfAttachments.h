#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whether a PDF carries files of its own: an embedded-files name tree or associated files named
// by its catalogue. Cheap beside opening the document for its pages; an unreadable file has none.
bool pdfHasEmbeddedFiles(const QByteArray& data);

// The file of a PDF that can be its electronic invoice, by what the hybrid invoice formats name
// it: an attachment named "factur-x.xml", "zugferd-invoice.xml" or "xrechnung.xml" (any case),
// else an XML file among the catalogue's associated files, else any attached XML file.
struct InvoiceAttachment
{
    QString name;
    QByteArray bytes; // decoded
};

// The invoice attachment of the PDF, its bytes decoded with at most `maxBytes` of them (a larger
// one, and a PDF without such a file or unreadable, gives nothing). Only the catalogue, its name
// tree and that one file are read, so the cost does not grow with the document's other objects.
std::optional<InvoiceAttachment> pdfInvoiceAttachment(const QByteArray& data, qsizetype maxBytes);

// A small PDF that holds only the attachment, uncompressed, as an embedded and associated file:
// what a reader of hybrid invoices finds in the original, without the rest of the original.
QByteArray pdfHoldingOnly(const InvoiceAttachment& attachment);
