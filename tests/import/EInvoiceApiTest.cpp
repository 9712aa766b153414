#include "import/script/DataRegistry.h"
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/LanguageCode.h"

#include "foundation/JsonReader.h"
#include "import/ScriptFixture.h"
#include "model/ModelFixture.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QFile>
#include <QTimeZone>

using namespace modeltest;

namespace {

// Answers as a test names them: the script keeps what it was sent so the test can check it.
const QString kStub = QStringLiteral(R"JS(
var last = {};
function answerFor(data, lang) {
  last = { id: data && data.id, size: data && data.size, lang: lang };
  var mode = data && data.getChunk ? atobText(data.getChunk(0, data.size).data) : 'json';
  var info = { gross: 119, currency: 'EUR', date: 20240131, text: 'stub' };
  if (mode === 'good') return { success: true, pdfData: 'JVBERi0xLjQK', info: info };
  if (mode === 'nobase64') return { success: true, pdfData: '%%% not base64', info: info };
  if (mode === 'notpdf') return { success: true, pdfData: 'aGVsbG8=', info: info };
  if (mode === 'noinfo') return { success: true, pdfData: 'JVBERi0xLjQK' };
  if (mode === 'nosuccess') return { success: false, info: info, pdfData: 'JVBERi0xLjQK' };
  if (mode === 'json') return { pdfData: 'JVBERi0xLjQK' };
  return null;
}
// Enough base64 for the few ASCII words these tests lend.
function atobText(b64) {
  var abc = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/', bits = 0, n = 0, out = '';
  for (var i = 0; i < b64.length && b64[i] !== '='; i++) {
    bits = (bits << 6) | abc.indexOf(b64[i]); n += 6;
    if (n >= 8) { n -= 8; out += String.fromCharCode((bits >> n) & 255); }
  }
  return out;
}
function hostAsyncPdfFromXmlBin(resolve, reject, data, lang) { var a = answerFor(data, lang); a ? resolve(a) : reject('no'); }
function hostAsyncParseZugferdPdfBin(resolve, reject, data) { var a = answerFor(data, undefined); a ? resolve(a) : reject('no'); }
function hostAsyncPdfFromJson(resolve, reject, json, lang) { last = { json: json, lang: lang }; resolve({ pdfData: 'JVBERi0xLjQK' }); }
function lastCall() { return last; }
)JS");

constexpr int kWorkerLimitMs = 120000;

// The calls block their thread and are refused on the main one: they run on a worker, inside a
// private context of the store as the import's do, where the documents they fill live.
class WorkerDocuments : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        child = moc->zqPrivateMOC();
    }
    template <class F>
    auto inWorker(F&& work)
    {
        decltype(work()) result{};
        EXPECT_TRUE(testsupport::runOnWorker([&] { child->performAndWait([&] { result = work(); }); }, kWorkerLimitMs));
        return result;
    }
    DocumentSchema* newChildDocument() { return DocumentSchema::zqMakeDocumentSchema(child.get()); }
    ManagedObjectContextPtr child;
};

class EInvoiceApi : public WorkerDocuments
{
protected:
    void SetUp() override
    {
        WorkerDocuments::SetUp();
        folder.write(u"dump01"_qs, kStub);
        doc = inWorker([&] { return newChildDocument(); });
    }
    scripttest::ScriptFolder folder;
    testsupport::LogCapture log;
    DocumentSchema* doc = nullptr;
};

TEST_F(EInvoiceApi, RenderedXmlFillsTheDocumentOnlyWhenThePdfIsThere)
{
    struct Case
    {
        const char* mode;
        bool pdf;    // a PDF comes back
        bool filled; // the document receives the values
    };
    const Case cases[] = {
        {"good", true, true},
        {"nobase64", false, false}, // values without their PDF would leave the XML as the
                                    // file
        {"notpdf", false, false},
        {"noinfo", false, false},
        {"nosuccess", false, false},
        {"unknown", false, false}, // the script rejects
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        JavascriptEInvoiceAPI api(folder.path(), std::chrono::seconds(10), u"de"_qs);
        DocumentSchema* target = nullptr;
        const std::optional<QByteArray> pdf = inWorker([&] {
            target = newChildDocument();
            return api.pdfFromXmlBin(QByteArray(c.mode), *target, false);
        });
        EXPECT_EQ(pdf.has_value(), c.pdf);
        if (pdf) {
            EXPECT_TRUE(pdf->startsWith("%PDF-"));
        }
        EXPECT_EQ(target->decimalValue(u"gross"_qs).has_value(), c.filled);
        const QVariantMap last = api.call(u"lastCall"_qs, {}).value_or(QVariantMap());
        EXPECT_EQ(last.value(u"lang"_qs).toString(), u"de"_qs);
        EXPECT_EQ(last.value(u"size"_qs).toInt(), qstrlen(c.mode));
        // The lent bytes are withdrawn whatever the answer.
        EXPECT_FALSE(DataRegistry::shared().size(last.value(u"id"_qs).toString()));
    }
}

TEST_F(EInvoiceApi, SkipValuesKeepsTheAmountsOut)
{
    JavascriptEInvoiceAPI api(folder.path());
    ASSERT_TRUE(inWorker([&] { return api.pdfFromXmlBin("good", *doc, true); }));
    EXPECT_FALSE(doc->decimalValue(u"gross"_qs));
    EXPECT_EQ(doc->stringValue(u"content"_qs), u"stub"_qs);
}

TEST_F(EInvoiceApi, EmbeddedInvoiceCountsOnlyWithAnInvoice)
{
    const std::pair<const char*, bool> cases[] = {
        {"good", true}, {"noinfo", false}, {"nosuccess", false}, {"x", false}};
    for (const auto& [mode, read] : cases) {
        SCOPED_TRACE(mode);
        JavascriptEInvoiceAPI api(folder.path());
        DocumentSchema* target = nullptr;
        EXPECT_EQ(inWorker([&] {
                      target = newChildDocument();
                      return api.parseEInvoiceBin(QByteArray(mode), *target, false);
                  }),
                  read);
        EXPECT_EQ(target->decimalValue(u"gross"_qs).has_value(), read);
        EXPECT_FALSE(DataRegistry::shared().size(api.call(u"lastCall"_qs, {})->value(u"id"_qs).toString()));
    }
    EXPECT_EQ(log.count(u"#js Parsing e-invoice binary data failed"_qs, MuraLog::Warning), 3);
    // The info line names keys, not the invoice's values.
    EXPECT_EQ(log.count(u"result="_qs, MuraLog::Info), 1);
    EXPECT_FALSE(log.contains(u"result={"_qs, MuraLog::Info));
}

TEST_F(EInvoiceApi, EmptyInputCallsNoScript)
{
    JavascriptEInvoiceAPI api(folder.path());
    EXPECT_FALSE(inWorker([&] { return api.pdfFromXmlBin({}, *doc, false); }));
    EXPECT_FALSE(inWorker([&] { return api.parseEInvoiceBin({}, *doc, false); }));
    EXPECT_FALSE(inWorker([&] { return api.pdfFromJson({}); }));
    EXPECT_TRUE(log.contains(u"#js Empty XML data provided"_qs, MuraLog::Warning));
    EXPECT_TRUE(log.contains(u"#js Empty data provided for e-invoice parsing"_qs, MuraLog::Warning));
    EXPECT_TRUE(log.contains(u"Empty JSON provided for PDF generation"_qs, MuraLog::Warning));
    EXPECT_TRUE(api.call(u"lastCall"_qs, {})->isEmpty());
}

TEST_F(EInvoiceApi, JsonGoesToTheScriptUnchanged)
{
    JavascriptEInvoiceAPI api(folder.path(), std::chrono::seconds(10), u"fr"_qs);
    const QVariantMap json{{u"id"_qs, u"doc-1"_qs}, {u"lines"_qs, QVariantList{1, 2}}};
    const std::optional<QByteArray> pdf = inWorker([&] { return api.pdfFromJson(json); });
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->startsWith("%PDF-"));
    const QVariantMap last = *api.call(u"lastCall"_qs, {});
    EXPECT_EQ(last.value(u"json"_qs).toMap().value(u"id"_qs).toString(), u"doc-1"_qs);
    EXPECT_EQ(last.value(u"lang"_qs).toString(), u"fr"_qs);
    // On the main thread the script is not run.
    EXPECT_FALSE(api.pdfFromJson(json));
}

TEST(ScriptLanguageCode, LocaleWithoutALanguageSendsEnglish)
{
    EXPECT_EQ(scriptLanguageCode(QLocale::c()), u"en"_qs);
    EXPECT_EQ(scriptLanguageCode(QLocale(QLocale::German, QLocale::Austria)), u"de"_qs);
    EXPECT_EQ(scriptLanguageCode(QLocale(QLocale::French)), u"fr"_qs);
}

// The built e-invoice script through the host, on a few samples of each syntax and the refused ones.
class EInvoiceScript : public WorkerDocuments
{
protected:
    static QByteArray sample(const char* file)
    {
        QFile f(QStringLiteral(PAPYRANT_TEST_DATA "/invoices/") + QString::fromLatin1(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return f.readAll();
    }
    testsupport::LogCapture log;
};

TEST_F(EInvoiceScript, SamplesAreReadAndRenderedThroughTheHost)
{
    struct Case
    {
        const char* file;
        const char* gross;
        const char* iban;
    };
    const Case xml[] = {
        {"einvoice-xml/corpus/XML-Rechnung/CII/EN16931_1_Teilrechnung.cii.xml", "197.65", ""},
        {"einvoice-xml/corpus/XML-Rechnung/UBL/EN16931_OEPNV.ubl.xml", "", "DE12123456789012345678"},
        {"einvoice-xml/mustang/library/src/test/resources/ubl/04.01a-INVOICE_ubl.xml", "", "DE091111222233334444"},
    };
    for (const Case& c : xml) {
        SCOPED_TRACE(c.file);
        JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        const QByteArray bytes = sample(c.file);
        DocumentSchema* doc = nullptr;
        const std::optional<QByteArray> pdf = inWorker([&] {
            doc = newChildDocument();
            return api.pdfFromXmlBin(bytes, *doc, false);
        });
        ASSERT_TRUE(pdf);
        EXPECT_TRUE(pdf->startsWith("%PDF-"));
        if (*c.gross) {
            EXPECT_EQ(doc->decimalValue(u"gross"_qs), Decimal::fromString(QString::fromLatin1(c.gross)));
        }
        if (*c.iban) {
            EXPECT_EQ(doc->stringValue(u"iban"_qs), QString::fromLatin1(c.iban));
        }
        EXPECT_FALSE(doc->stringValue(u"currencyCode"_qs).isEmpty());
    }

    JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    const QByteArray pdf = sample("einvoice-pdf/corpus/XML-Rechnung/FX/EN16931_Gutschrift.pdf");
    DocumentSchema* doc = nullptr;
    EXPECT_TRUE(inWorker([&] {
        doc = newChildDocument();
        return api.parseEInvoiceBin(pdf, *doc, false);
    }));
    EXPECT_TRUE(doc->decimalValue(u"gross"_qs).has_value());
}

TEST_F(EInvoiceScript, BrokenAndForeignFilesAreRefusedWithTheReasonLogged)
{
    const std::pair<const char*, const char*> bad[] = {
        {"einvoice-bad/mustang/library/src/test/resources/ORDER-X_EX01_ORDER_FULL_DATA-COMFORT.pdf", "not an invoice"},
        {"einvoice-bad/corpus/ZUGFeRDv2/fail/Mustangproject/factur-x-invalid-xml-encoding-attribute.pdf",
         "declaration"},
        {"einvoice-bad/corpus/ZUGFeRDv1/fail/Mustangproject/fail1.pdf", "not a number"},
    };
    for (const auto& [file, reason] : bad) {
        SCOPED_TRACE(file);
        log.clear();
        JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        const QByteArray bytes = sample(file);
        DocumentSchema* doc = nullptr;
        EXPECT_FALSE(inWorker([&] {
            doc = newChildDocument();
            return api.parseEInvoiceBin(bytes, *doc, false);
        }));
        EXPECT_FALSE(doc->decimalValue(u"gross"_qs));
        EXPECT_TRUE(log.contains(QString::fromLatin1(reason), MuraLog::Warning));
    }
    JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    const QByteArray invalid = sample("einvoice-bad/mustang/validator/src/test/resources/invalidV1.xml");
    EXPECT_FALSE(inWorker([&] {
        DocumentSchema* doc = newChildDocument();
        return api.pdfFromXmlBin(invalid, *doc, false);
    }));
    EXPECT_TRUE(log.contains(u"issue date"_qs, MuraLog::Warning));
}

} // namespace
