#include "pdf/PdfAttachments.h"

#include "pdf/PdfPageTree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>

#include <exception>

bool pdfHasEmbeddedFiles(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The bytes outlive the parser here: it reads them in place.
        PdfPageTree::process(pdf, data);
        // A name tree or list left behind empty, as tools that strip attachments leave them, holds none.
        if (!QPDFEmbeddedFileDocumentHelper(pdf).getEmbeddedFiles().empty())
            return true;
        // Associated files count only as file entries that still hold a file.
        QPDFObjectHandle associated = pdf.getRoot().getKey("/AF");
        if (!associated.isArray())
            return false;
        for (int at = 0; at < associated.getArrayNItems(); ++at) {
            QPDFObjectHandle entry = associated.getArrayItem(at);
            if (entry.isDictionary() && entry.getKey("/EF").isDictionary())
                return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}
