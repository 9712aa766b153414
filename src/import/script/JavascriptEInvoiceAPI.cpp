#include "import/script/JavascriptEInvoiceAPI.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "import/script/DataRegistry.h"
#include "import/script/LanguageCode.h"
#include "import/script/PopulateDoc.h"
#include "pdf/PdfAttachments.h"

namespace {

const QString kPdfFromXml = QStringLiteral("hostAsyncPdfFromXmlBin");
const QString kPdfFromJson = QStringLiteral("hostAsyncPdfFromJson");
const QString kParsePdf = QStringLiteral("hostAsyncParseZugferdPdfBin");

// The script reads no larger invoice XML.
constexpr qsizetype kMaxInvoiceXmlBytes = 16 * 1024 * 1024;

// The PDF of a rendering answer: "pdfData" in strict standard base64 that decodes to a PDF.
std::optional<QByteArray> pdfOf(const std::optional<QVariantMap>& answer)
{
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const QVariant data = answer->value(QStringLiteral("pdfData"));
    if (data.metaType().id() != QMetaType::QString)
        return std::nullopt;
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith("%PDF-")) {
        MuraLogger::warning(QStringLiteral("#js The e-invoice script answered no valid PDF"));
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

// An answer that carries an invoice: "success" true and an "info" object.
bool hasInvoice(const std::optional<QVariantMap>& answer)
{
    return answer && answer->value(QStringLiteral("success")).toBool()
           && answer->value(QStringLiteral("info")).metaType().id() == QMetaType::QVariantMap;
}

} // namespace

JavascriptEInvoiceAPI::JavascriptEInvoiceAPI(const QString& scriptsFolder, std::chrono::milliseconds timeLimit,
                                             QString languageCode)
    : JavascriptApi(QStringLiteral("dump01"), QStringLiteral("js-einvoice"), scriptsFolder, timeLimit),
      m_languageCode(languageCode.isEmpty() ? scriptLanguageCode() : std::move(languageCode))
{
}

std::optional<QVariantMap> JavascriptEInvoiceAPI::callWithLent(const QString& method, const QByteArray& data,
                                                               QVariantList arguments, const QString& failure)
{
    const QString identifier = zqUUID();
    const ScriptValue lent = makeScriptObject(data, identifier);
    if (lent.isNull()) {
        MuraLogger::warning(failure);
        DataRegistry::shared().remove(identifier);
        return std::nullopt;
    }
    arguments.prepend(QVariant::fromValue(lent));
    std::optional<QVariantMap> answer = callBlockingReturningObject(method, arguments);
    DataRegistry::shared().remove(identifier);
    return answer;
}

std::optional<QByteArray> JavascriptEInvoiceAPI::pdfFromXmlBin(const QByteArray& xml, DocumentSchema& doc,
                                                               bool skipValues)
{
    MuraLogger::info(QStringLiteral("#js Generating PDF from XML of size %1 characters").arg(xml.size()));
    if (xml.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#js Empty XML data provided"));
        return std::nullopt;
    }
    const std::optional<QVariantMap> answer =
        callWithLent(kPdfFromXml, xml, {m_languageCode}, QStringLiteral("Failed to create native XML object"));
    // The PDF is checked before the document is touched: values without their PDF would leave a
    // record whose file is the raw XML.
    std::optional<QByteArray> pdf = pdfOf(answer);
    if (!pdf || !hasInvoice(answer))
        return std::nullopt;
    populateDoc(answer, doc, skipValues);
    return pdf;
}

std::optional<QByteArray> JavascriptEInvoiceAPI::pdfFromJson(const QVariantMap& json)
{
    MuraLogger::info(QStringLiteral("#js Generating PDF from JSON with keys: ") + json.keys().join(u", "));
    if (json.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Empty JSON provided for PDF generation"));
        return std::nullopt;
    }
    return pdfOf(callBlockingReturningObject(kPdfFromJson, {json, m_languageCode}));
}

bool JavascriptEInvoiceAPI::parseEInvoiceBin(const QByteArray& pdf, DocumentSchema& doc, bool skipValues)
{
    MuraLogger::info(QStringLiteral("#js Parsing e-invoice binary data of size %1 bytes").arg(pdf.size()));
    if (pdf.isEmpty()) {
        MuraLogger::warning(QStringLiteral("#js Empty data provided for e-invoice parsing"));
        return false;
    }
    // The script gets the invoice file alone, in a PDF of its own: reading the whole document in
    // the script would cost time and memory with every object it holds, whatever it holds.
    const std::optional<InvoiceAttachment> attachment = pdfInvoiceAttachment(pdf, kMaxInvoiceXmlBytes);
    if (!attachment) {
        MuraLogger::info(QStringLiteral("#js The PDF carries no file that can be an e-invoice"));
        return false;
    }
    const std::optional<QVariantMap> answer = callWithLent(kParsePdf, pdfHoldingOnly(*attachment), {},
                                                           QStringLiteral("#js Failed to create native data object"));
    if (!hasInvoice(answer)) {
        MuraLogger::warning(QStringLiteral("#js Parsing e-invoice binary data failed"));
        return false;
    }
    // Key names only at info level: the values are the invoice's (amounts, IBAN).
    const QVariantMap info = answer->value(QStringLiteral("info")).toMap();
    MuraLogger::info(QStringLiteral("#js Successfully parsed e-invoice binary data. result=") + describeInfoKeys(info));
    MuraLogger::debug(QStringLiteral("#js e-invoice values: ") + describeInfoForDebug(info));
    populateDoc(answer, doc, skipValues);
    return true;
}
