#pragma once

#include "import/script/JavascriptApi.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

class DocumentSchema;

// The host side of the e-invoice script ("dump01", "js-einvoice"): renders an XML invoice or the
// JSON form of one as a PDF, and reads the invoice embedded in a PDF, writing the invoice's
// values into a document through populateDoc. The bytes go to the script lent through the script
// data registry and are withdrawn after the call. Every call blocks its thread while the script
// runs and is refused on the main thread.
class JavascriptEInvoiceAPI : public JavascriptApi
{
public:
    explicit JavascriptEInvoiceAPI(const QString& scriptsFolder,
                                   std::chrono::milliseconds timeLimit = kDefaultTimeLimit, QString languageCode = {});

    // The rendered PDF of the XML invoice, or nothing. Only an answer with a PDF and the
    // invoice's values changes the document.
    std::optional<QByteArray> pdfFromXmlBin(const QByteArray& xml, DocumentSchema& doc, bool skipValues);
    // The rendered PDF of the invoice the map describes, or nothing.
    std::optional<QByteArray> pdfFromJson(const QVariantMap& json);
    // True when the PDF carried an invoice and its values went into the document. The script sees
    // only the PDF's invoice file, in a small PDF of its own; without one it is not asked.
    bool parseEInvoiceBin(const QByteArray& pdf, DocumentSchema& doc, bool skipValues);

    const QString& languageCode() const { return m_languageCode; }

private:
    std::optional<QVariantMap> callWithLent(const QString& method, const QByteArray& data, QVariantList arguments,
                                            const QString& failure);

    const QString m_languageCode;
};
