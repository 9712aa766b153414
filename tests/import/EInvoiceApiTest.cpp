#include "import/script/DataRegistry.h"
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/LanguageCode.h"
#include "import/script/ScriptEnginePool.h"

#include "foundation/Executor.h"
#include "foundation/JsonReader.h"
#include "import/ScriptFixture.h"
#include "model/ModelFixture.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include "pdf/PdfAttachments.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

using namespace modeltest;

namespace {

// Answers as a test names them: the script keeps what it was sent so the test can check it.
const QString kStub = QStringLiteral(R"JS(
var last = {};
function answerFor(data, lang) {
  last = { id: data && data.id, size: data && data.size, lang: lang };
  var text = data && data.getChunk ? atobText(data.getChunk(0, data.size).data) : 'json';
  // A PDF carries its mode in its attached file.
  var marked = /mode=(\w+)/.exec(text);
  var mode = marked ? marked[1] : text;
  var info = { gross: 119, currency: 'EUR', date: 20240131, text: 'stub' };
  if (mode === 'good') return { success: true, pdfData: 'JVBERi0xLjQK', info: info };
  if (mode === 'nobase64') return { success: true, pdfData: '%%% not base64', info: info };
  if (mode === 'notpdf') return { success: true, pdfData: 'aGVsbG8=', info: info };
  if (mode === 'noinfo') return { success: true, pdfData: 'JVBERi0xLjQK' };
  if (mode === 'nosuccess') return { success: false, info: info, pdfData: 'JVBERi0xLjQK' };
  if (mode === 'json') return { pdfData: 'JVBERi0xLjQK' };
  return null;
}
// Enough base64 for the few ASCII words (and small PDFs) these tests lend.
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

// A PDF holding `filler` objects of its own beside an attachment with the given name and bytes.
QByteArray pdfWithAttachment(const QString& name, const QByteArray& bytes, int filler = 0)
{
    const QByteArray small = pdfHoldingOnly({name, bytes});
    if (filler == 0)
        return small;
    QPDF pdf;
    pdf.processMemoryFile("small", small.constData(), static_cast<size_t>(small.size()));
    QPDFObjectHandle objects = QPDFObjectHandle::newArray();
    for (int i = 0; i < filler; ++i)
        objects.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Filler [1 2 3] /N (some text) >>")));
    pdf.getRoot().replaceKey("/Filler", objects);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer(writer.getBuffer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

TEST_F(EInvoiceApi, EmbeddedInvoiceCountsOnlyWithAnInvoice)
{
    const std::pair<const char*, bool> cases[] = {
        {"good", true}, {"noinfo", false}, {"nosuccess", false}, {"x", false}};
    for (const auto& [mode, read] : cases) {
        SCOPED_TRACE(mode);
        JavascriptEInvoiceAPI api(folder.path());
        DocumentSchema* target = nullptr;
        const QByteArray pdf = pdfWithAttachment(u"factur-x.xml"_qs, QByteArray("mode=") + mode);
        EXPECT_EQ(inWorker([&] {
                      target = newChildDocument();
                      return api.parseEInvoiceBin(pdf, *target, false);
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

// The script gets the PDF's invoice file alone, in a small PDF of its own, however many objects
// the original holds; a PDF whose files hold no invoice is not handed to the script at all.
TEST_F(EInvoiceApi, OnlyTheInvoiceFileReachesTheScript)
{
    struct Case
    {
        const char* why;
        QByteArray pdf;
        bool asked; // the script was called
    };
    const Case cases[] = {
        {"a large PDF", pdfWithAttachment(u"factur-x.xml"_qs, "mode=good", 50000), true},
        {"an associated XML of another name", pdfWithAttachment(u"invoice-data.XML"_qs, "mode=good"), true},
        {"only a picture attached", pdfWithAttachment(u"photo.png"_qs, "\x89PNG mode=good"), false},
        {"not a PDF", QByteArray("mode=good"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        JavascriptEInvoiceAPI api(folder.path());
        DocumentSchema* target = nullptr;
        EXPECT_EQ(inWorker([&] {
                      target = newChildDocument();
                      return api.parseEInvoiceBin(c.pdf, *target, false);
                  }),
                  c.asked);
        const QVariantMap last = *api.call(u"lastCall"_qs, {});
        EXPECT_EQ(last.contains(u"size"_qs), c.asked);
        if (c.asked) {
            EXPECT_LT(last.value(u"size"_qs).toInt(), 2000);
        }
    }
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

// XML shapes the e-invoice script once took for having no root element, and hostile shapes that
// made it backtrack for minutes (where the engine's watchdog cannot stop it): all are read.
TEST_F(EInvoiceScript, RootElementIsFoundWhateverThePrologAndTheStartTagHold)
{
    const QByteArray xml = sample("einvoice-xml/corpus/XML-Rechnung/CII/EN16931_1_Teilrechnung.cii.xml");
    const qsizetype root = xml.indexOf("<rsm:CrossIndustryInvoice");
    const qsizetype rootEnd = xml.indexOf('>', root);
    const qsizetype prolog = xml.indexOf("?>") + 2;
    const qsizetype close = xml.lastIndexOf("</rsm:CrossIndustryInvoice>");
    const auto inserted = [&](qsizetype at, const QByteArray& text) { return QByteArray(xml).insert(at, text); };
    const std::pair<const char*, QByteArray> cases[] = {
        {"blanks before the end of the root tag", inserted(rootEnd, " \n\t ")},
        {"many blanks before the end of the root tag", inserted(rootEnd, QByteArray(20000, ' '))},
        {"many comments before the root", inserted(prolog, QByteArray("<!-- a <comment> -->\n").repeated(5000))},
        {"half a megabyte of blanks in a root attribute",
         inserted(rootEnd, " note=\"" + QByteArray(512 * 1024, ' ') + "\"")},
        {"half a megabyte of <? inside CDATA",
         inserted(close, "<rsm:Note><![CDATA[" + QByteArray("<?").repeated(256 * 1024) + "]]></rsm:Note>")},
    };
    for (const auto& [why, bytes] : cases) {
        SCOPED_TRACE(why);
        JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        DocumentSchema* doc = nullptr;
        EXPECT_TRUE(inWorker([&] {
            doc = newChildDocument();
            return api.pdfFromXmlBin(bytes, *doc, false).has_value();
        }));
        EXPECT_EQ(doc->decimalValue(u"gross"_qs), Decimal::fromString(u"197.65"));
    }
}

namespace {

// The names of the process's threads with how many bear each, for a failure's message.
std::string threadNames()
{
    QMap<QString, int> names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            ++names[QString::fromUtf8(comm.readAll().trimmed())];
    }
    QStringList listed;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        listed << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    return listed.join(QStringLiteral(", ")).toStdString();
}

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return -1;
}

// Many documents through the script hosts from many threads at once, as a bulk import sends them:
// every answer is right, and the threads the hosts run on are the pool's, made once.
TEST_F(EInvoiceScript, ManyDocumentsAtOnceThroughThePool)
{
    const QByteArray xml = sample("einvoice-xml/corpus/XML-Rechnung/CII/EN16931_1_Teilrechnung.cii.xml");
    const QByteArray pdf = sample("einvoice-pdf/corpus/XML-Rechnung/FX/EN16931_Gutschrift.pdf");
    constexpr int kThreads = 12;
    constexpr int kDocuments = 8;
    const int before = threadCount();
    std::atomic<int> right{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            const ManagedObjectContextPtr context = moc->zqPrivateMOC();
            for (int i = 0; i < kDocuments; ++i)
                context->performAndWait([&] {
                    DocumentSchema* target = DocumentSchema::zqMakeDocumentSchema(context.get());
                    JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
                    const bool read = (t + i) % 2 == 0 ? api.pdfFromXmlBin(xml, *target, false).has_value()
                                                       : api.parseEInvoiceBin(pdf, *target, false);
                    if (read && target->decimalValue(u"gross"_qs).has_value())
                        ++right;
                    context->deleteObject(target);
                });
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(right.load(), kThreads * kDocuments);
    EXPECT_LE(ScriptEnginePool::shared().enginesMade(), ScriptEnginePool::shared().size());
    // The workers are gone again, and the store pool's threads that ran their contexts, kept for
    // the next work, end here (the system counts a thread until its exit is through, which can
    // come a little after the pool let it go); what is left beyond the start are the engines,
    // each with the collector thread of its machine, and the engine's shared helpers: the
    // collector's marking helpers (at most seven), the compiler's workers (three) and its signal
    // thread, as many whatever the number of documents.
    Executor::store().waitForDone();
    const int bound = before + 2 * ScriptEnginePool::shared().size() + 12;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return threadCount() <= bound; }))
        << "threads: " << threadCount() << ", bound: " << bound
        << ", engines: " << ScriptEnginePool::shared().enginesMade() << "; " << threadNames();
}

} // namespace
