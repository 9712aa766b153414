#pragma once

#include "import/ImportSteps.h"

#include <QString>

// The e-invoice script as an import step: a fresh script object for each document, asked only for
// PDFs that carry files of their own and for XML, its values written with populateDoc.
class ScriptEInvoiceReader : public EInvoiceReader
{
public:
    explicit ScriptEInvoiceReader(QString scriptsFolder) : m_scriptsFolder(std::move(scriptsFolder)) {}

    // True when the script is where the program keeps its scripts.
    bool isAvailable() const override;
    bool parseEInvoicePDF(const QByteArray& pdf, DocumentSchema& doc, bool skipValues) override;
    std::optional<QByteArray> pdfFromXML(const QByteArray& xml, DocumentSchema& doc, bool skipValues) override;

private:
    QString m_scriptsFolder;
};
