/*
 * Hands PDFs with embedded files, and XML, to a script object that lives for one call, passing its
 * result back unchanged.
 */
#include "import/ScriptEInvoiceReader.h"

#include "import/script/JavascriptEInvoiceAPI.h"

#include "pdf/PdfAttachments.h"

#include <QDir>
#include <QFileInfo>

bool ScriptEInvoiceReader::isAvailable() const
{
    // A folder of that name does not count, and the script is not started to find out.
    return QFileInfo(QDir(m_scriptsFolder).filePath(QStringLiteral("dump01.bin"))).isFile();
}

bool ScriptEInvoiceReader::parseEInvoicePDF(const QByteArray& pdf, DocumentSchema& doc, bool skipValues)
{
    // Starting the script costs more than reading the PDF's text; most PDFs carry no invoice.
    if (!pdfHasEmbeddedFiles(pdf))
        return false;
    JavascriptEInvoiceAPI api(m_scriptsFolder);
    return api.parseEInvoiceBin(pdf, doc, skipValues);
}

std::optional<QByteArray> ScriptEInvoiceReader::pdfFromXML(const QByteArray& xml, DocumentSchema& doc, bool skipValues)
{
    // XML goes to the script without a check beforehand.
    JavascriptEInvoiceAPI api(m_scriptsFolder);
    return api.pdfFromXmlBin(xml, doc, skipValues);
}
