#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class DocumentSchema;
class ManagedObjectContext;
class QYTabrinoLibrary;

// The steps of an import that other parts of the import build (the feature script, text
// recognition, e-invoices, HTML rendering, downloads). An operation reaches each through one of
// these interfaces, so that the pipeline runs, and is tested, with any of them standing in.

// The feature script: the document's text and values from its PDF.
class FeatureReader
{
public:
    virtual ~FeatureReader() = default;
    // The script's answer for the PDF (the text under "text"); nothing when the bytes are no
    // readable PDF, their text is empty or the script reports no success. Off the main thread.
    virtual std::optional<QVariantMap> parseFeaturesForImport(const QByteArray& pdf, QYTabrinoLibrary* library) = 0;
    // The PDF's text alone, under "text", for a document whose values do not come from the script
    // (an e-invoice's come from its XML, an update keeps the document's): nothing where the answer
    // above would be nothing for the text's sake (no readable PDF, only white space). Off the
    // main thread.
    virtual std::optional<QVariantMap> textForImport(const QByteArray& pdf) = 0;
    // Writes the answer's values into the document (on its context's queue).
    virtual void populateDoc(const QVariantMap& info, DocumentSchema& doc, bool skipValues) = 0;
};

// Text recognition: PDF or image bytes to a PDF whose pages carry the recognised words as an
// invisible text layer. Off the main thread.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    virtual std::optional<QByteArray> makeSearchablePDF(const QByteArray& data, const QString& uti) = 0;
};

// E-invoices: values from a PDF's embedded invoice, and a PDF rendered from an XML invoice.
class EInvoiceReader
{
public:
    virtual ~EInvoiceReader() = default;
    // False while the program has no e-invoice script: XML invoices are then refused clearly and
    // PDFs are imported without their invoice.
    virtual bool isAvailable() const { return true; }
    // True when an invoice was read and its values written into the document.
    virtual bool parseEInvoicePDF(const QByteArray& pdf, DocumentSchema& doc, bool skipValues) = 0;
    // The rendered PDF of an XML invoice, its values written into the document; nothing when the
    // XML is no invoice the reader knows.
    virtual std::optional<QByteArray> pdfFromXML(const QByteArray& xml, DocumentSchema& doc, bool skipValues) = 0;
};

// Stands in while there is no e-invoice script.
class UnavailableEInvoices : public EInvoiceReader
{
public:
    bool isAvailable() const override { return false; }
    bool parseEInvoicePDF(const QByteArray&, DocumentSchema&, bool) override { return false; }
    std::optional<QByteArray> pdfFromXML(const QByteArray&, DocumentSchema&, bool) override { return std::nullopt; }
};

// What an HTML rendering may load besides the page itself.
enum class HtmlLoads {
    none,          // no other file, no network: e-mail bodies, HTML files, HTML data
    sameWebAddress // a web address the user imports, with its own http(s) resources
};

// HTML to PDF. Blocks the calling thread (never the main thread) while the page renders there.
class HtmlRenderer
{
public:
    virtual ~HtmlRenderer() = default;
    virtual std::optional<QByteArray> pdfFromHTML(const QString& html) = 0;
    virtual std::optional<QByteArray> pdfFromData(const QByteArray& data) = 0;
    virtual std::optional<QByteArray> pdfFromURL(const QUrl& url) = 0;
};

// The answer of a download.
struct Download
{
    QByteArray data;
    QString mimeType; // of the answer, without parameters; empty when it named none
    QString error;    // empty on success
};

// Downloads of web addresses: http(s) only, bounded in time and size.
class UrlDownloader
{
public:
    virtual ~UrlDownloader() = default;
    virtual Download download(const QUrl& url) = 0;
};

// How an operation hands its work up: its private context, then the library's main context,
// whose save writes the store and gives the change to the sync engine.
class ImportSave
{
public:
    virtual ~ImportSave() = default;
    // True only when both saves went through.
    virtual bool saveToMain(ManagedObjectContext& privateContext) = 0;
};

// The steps an import module hands its operations. An absent step counts as not available: the
// import goes on without it where it can, and fails clearly where it needs it.
struct ImportSteps
{
    std::shared_ptr<FeatureReader> features;
    std::shared_ptr<TextRecognizer> recognizer;
    std::shared_ptr<EInvoiceReader> einvoices;
    std::shared_ptr<HtmlRenderer> html;
    std::shared_ptr<UrlDownloader> downloader;
    // Absent: the private context's own save to its parent.
    std::shared_ptr<ImportSave> save;

    // The steps of the program as far as they are built; the scripts are read from `scriptsFolder`.
    static ImportSteps standard(const QString& scriptsFolder = {});
};
