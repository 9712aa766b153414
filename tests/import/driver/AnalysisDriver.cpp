// analysis_driver [--text-only] [--scripts FOLDER] [--pdf-out FOLDER] [--resume-at N] FILE...
//
// Runs the import's analysis over each PDF or image: the PDF engine extracts the words of the
// first pages and of the last one and the whole text, the feature script reads them through the
// script host, and populateDoc writes the answer into a document record. As in the import, an
// image, and a PDF whose text is too short to be read, is recognised first (the recognised
// document then has "ocr": true). Prints one JSON line per file with the values the
// record then holds: file, date (YYYY-MM-DD), gross, tax, taxRates, iban, currency; or "error"
// when there was no answer. With --text-only the script sees the text without the words.
//
// Without --text-only, e-invoices go through the e-invoice script as the import sends them: an
// XML file is rendered as a PDF (kept in the --pdf-out folder, named in "pdf"), a PDF is first
// searched for its embedded invoice. A PDF whose attachments hold no invoice, and an XML that is
// none, are "refused" with the script's reason; a PDF without attachments goes on to the
// feature script. A recognised document is kept in the --pdf-out folder too ("N-recognised.pdf").
// The feature script's answer goes into the record by the import's own rule (ImportContext): an
// e-invoice keeps the values of its XML, whatever the text rendered from it or beside it says.
//
// Recognition wants the OpenMP thread limit of the program's start (ThreadLimit), which only a new
// start sets. Most runs recognise nothing, so the driver does not start twice up front: it starts
// again with the limit at the first file to recognise, going on from that file (--resume-at N,
// counted from 0, skips the files before it).

#include "foundation/JsonWriter.h"
#include "foundation/MuraLog.h"
#include "import/ImportTypes.h"
#include "import/OcrTextRecognizer.h"
#include "import/PdfFoundSource.h"
#include "import/QYImportOperation.h"
#include "import/ocr/ThreadLimit.h"
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/JavascriptFeaturesAPI.h"
#include "import/script/PopulateDoc.h"
#include "model/AppWorkspace.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"
#include "pdf/PdfAttachments.h"
#include "pdf/SmartFoundContent.h"
#include "store/ManagedObjectModel.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The extraction without the pages' words: only the document's text goes to the script.
class TextOnlySource : public FoundDocumentSource
{
public:
    std::optional<Extracted> extract(const QByteArray& pdf, int maxPageCount) override
    {
        std::optional<Extracted> extracted = m_engine.extract(pdf, maxPageCount);
        if (!extracted)
            return std::nullopt;
        std::optional<SmartFoundDocument> document = SmartFoundDocument::from(extracted->json);
        if (!document)
            return std::nullopt;
        document->pages.reset();
        extracted->json = document->toData().value_or(QByteArray("{}"));
        return extracted;
    }

private:
    PdfFoundSource m_engine;
};

QVariant decimalText(const std::optional<Decimal>& value)
{
    return value ? QVariant(value->toString()) : QVariant::fromValue(nullptr);
}

// The values the record holds, as the score reads them.
void addDocumentValues(QVariantMap& line, DocumentSchema& doc)
{
    const QDateTime date = doc.dateValue(QStringLiteral("date"));
    line.insert(QStringLiteral("date"), date.isValid() ? QVariant(date.toLocalTime().date().toString(Qt::ISODate))
                                                       : QVariant::fromValue(nullptr));
    line.insert(QStringLiteral("gross"), decimalText(doc.decimalValue(QStringLiteral("gross"))));
    line.insert(QStringLiteral("tax"), decimalText(doc.decimalValue(QStringLiteral("tax"))));
    QVariantList rates;
    for (const QString& rate : doc.zqTaxDetailsObject().keys())
        rates.append(rate);
    line.insert(QStringLiteral("taxRates"), rates);
    const QString iban = doc.stringValue(QStringLiteral("iban"));
    line.insert(QStringLiteral("iban"), iban.isNull() ? QVariant::fromValue(nullptr) : QVariant(iban));
    line.insert(QStringLiteral("currency"), doc.stringValue(QStringLiteral("currencyCode")));
}

bool looksLikeXml(const QString& path, const QByteArray& bytes)
{
    if (path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        return true;
    const QByteArray head = bytes.left(64).trimmed();
    return head.startsWith('<') || head.startsWith("\xef\xbb\xbf<");
}

// The reason the e-invoice script gave for its last refusal, as it logged it.
class ScriptReason
{
public:
    ScriptReason()
    {
        m_id = MuraLog::sharedObject().addHandler([this](const MuraLog::Entry& e) {
            if (e.file == u"einvoice" && e.level == MuraLog::Warning)
                m_reason = e.message;
        });
    }
    ~ScriptReason() { MuraLog::sharedObject().removeHandler(m_id); }
    ScriptReason(const ScriptReason&) = delete;
    ScriptReason& operator=(const ScriptReason&) = delete;
    QString take() { return std::exchange(m_reason, QString()); }

private:
    QString m_reason; // written on the worker, read after it has joined
    int m_id = 0;
};

// The feature script's answer applied as the import applies it: only where the import's rule lets
// it set values (the script is not run where it may not).
void applyFeatures(const std::function<std::optional<QVariantMap>()>& answer, DocumentSchema& doc,
                   const ImportContext& context)
{
    if (context.featuresGiveValues())
        populateDoc(answer(), doc, false);
}

// The e-invoice path; nothing when the file is a PDF without attachments (no e-invoice at all).
std::optional<QVariantMap> analyseEInvoice(const QString& path, const QByteArray& bytes, const QString& scriptsFolder,
                                           const QString& pdfOut, int index, ManagedObjectContext* moc)
{
    const bool xml = looksLikeXml(path, bytes);
    // As the import does: a PDF without files of its own starts no e-invoice host.
    if (!xml && !pdfHasEmbeddedFiles(bytes))
        return std::nullopt;
    QVariantMap line{{QStringLiteral("file"), path}};
    JavascriptEInvoiceAPI api(scriptsFolder, JavascriptApi::kDefaultTimeLimit, QStringLiteral("de"));
    ScriptReason reason;
    std::optional<QByteArray> pdf;
    bool read = false;
    // The host's blocking call is refused on the main thread; the document lives in a private
    // context on the worker, as in the import.
    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    std::thread worker([&] {
        child->performAndWait([&] {
            DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(child.get());
            if (xml)
                read = (pdf = api.pdfFromXmlBin(bytes, *doc, false)).has_value();
            else
                read = api.parseEInvoiceBin(bytes, *doc, false);
            if (read) {
                ImportContext context;
                context.valuesFromEInvoice = true;
                applyFeatures(
                    [&] {
                        PdfFoundSource engine;
                        return JavascriptFeaturesAPI(scriptsFolder)
                            .parseFeaturesForImport(pdf.value_or(bytes), nullptr, engine);
                    },
                    *doc, context);
                addDocumentValues(line, *doc);
            }
            child->deleteObject(doc);
        });
    });
    worker.join();
    const QString why = reason.take();
    if (!read) {
        // A PDF whose files hold no invoice is not asked of the script (it leaves no reason).
        if (!xml
            && (why.isEmpty() || why.contains(QStringLiteral("no attachments"))
                || why.contains(QStringLiteral("no embedded invoice"))))
            return std::nullopt;
        line.insert(QStringLiteral("refused"), true);
        line.insert(QStringLiteral("error"), why.isEmpty() ? QStringLiteral("no answer") : why);
        return line;
    }
    line.insert(QStringLiteral("einvoice"), true);
    if (pdf && !pdfOut.isEmpty()) {
        QFile out(QDir(pdfOut).filePath(QStringLiteral("%1.pdf").arg(index)));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(*pdf) == pdf->size())
            line.insert(QStringLiteral("pdf"), out.fileName());
    }
    return line;
}

// The document with its pages recognised, as the import makes it: off the main thread, while
// the main thread's loop serves the editable model's hops to it.
std::optional<QByteArray> recognised(const QByteArray& data, const QString& uti, const QString& pdfOut, int index)
{
    std::optional<QByteArray> pdf;
    QEventLoop loop;
    std::thread worker([&] {
        pdf = OcrTextRecognizer().makeSearchablePDF(data, uti);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // Kept beside the rendered e-invoices, to look at what the recognition made.
    if (pdf && !pdfOut.isEmpty()) {
        QFile out(QDir(pdfOut).filePath(QStringLiteral("%1-recognised.pdf").arg(index)));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(*pdf);
    }
    return pdf;
}

// The line for the file; nothing when it is to be recognised and `mayRecognise` is false.
std::optional<QVariantMap> analyse(const QString& path, bool textOnly, const QString& scriptsFolder,
                                   const QString& pdfOut, int index, ManagedObjectContext* moc, bool mayRecognise)
{
    QVariantMap line{{QStringLiteral("file"), path}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        line.insert(QStringLiteral("error"), file.errorString());
        return line;
    }
    QByteArray pdf = file.readAll();
    const QString uti = ImportTypes::typeForExtension(QFileInfo(path).suffix());
    const bool image = ImportTypes::conforms(uti, ImportTypes::kImage);
    if (image) {
        if (!mayRecognise)
            return std::nullopt;
        const std::optional<QByteArray> scanned = recognised(pdf, uti, pdfOut, index);
        if (!scanned) {
            line.insert(QStringLiteral("error"), QStringLiteral("not recognised"));
            return line;
        }
        pdf = *scanned;
    } else if (!textOnly) {
        if (std::optional<QVariantMap> einvoice = analyseEInvoice(path, pdf, scriptsFolder, pdfOut, index, moc))
            return *einvoice;
    }
    PdfFoundSource engine;
    TextOnlySource textSource;
    FoundDocumentSource& source = textOnly ? static_cast<FoundDocumentSource&>(textSource) : engine;
    // A host of its own for every run of the script, as the import makes one.
    std::optional<QVariantMap> answer =
        JavascriptFeaturesAPI(scriptsFolder).parseFeaturesForImport(pdf, nullptr, source);
    bool ocr = image;
    if (!image && !textOnly
        && QYImportOperation::needsRecognition(answer ? answer->value(QStringLiteral("text")).toString() : QString())) {
        if (!mayRecognise)
            return std::nullopt;
        if (const std::optional<QByteArray> scanned = recognised(pdf, ImportTypes::kPDF, pdfOut, index)) {
            answer = JavascriptFeaturesAPI(scriptsFolder).parseFeaturesForImport(*scanned, nullptr, source);
            ocr = true;
        }
    }
    if (ocr)
        line.insert(QStringLiteral("ocr"), true);
    if (!answer) {
        line.insert(QStringLiteral("error"), QStringLiteral("no answer"));
        return line;
    }
    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc);
    applyFeatures([&] { return answer; }, *doc, ImportContext());
    addDocumentValues(line, *doc);
    doc->managedObjectContext()->deleteObject(doc);
    return line;
}

struct Options
{
    bool textOnly = false;
    QString scriptsFolder = QStringLiteral(PAPYRANT_SCRIPTS_DIR);
    QString pdfOut;
    int resumeAt = 0;
    QStringList files;
};

std::optional<Options> parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--text-only") {
            options.textOnly = true;
        } else if (arguments[i] == u"--scripts" && i + 1 < arguments.size()) {
            options.scriptsFolder = arguments[++i];
        } else if (arguments[i] == u"--pdf-out" && i + 1 < arguments.size()) {
            options.pdfOut = arguments[++i];
        } else if (arguments[i] == u"--resume-at" && i + 1 < arguments.size()) {
            bool ok = false;
            options.resumeAt = arguments[++i].toInt(&ok);
            if (!ok || options.resumeAt < 0)
                return std::nullopt;
        } else {
            options.files << arguments[i];
        }
    }
    if (options.files.isEmpty())
        return std::nullopt;
    return options;
}

struct Run
{
    bool storeOpened = true;
    std::optional<int> stoppedAt; // the first file that could not be done without the thread limit
};

// Prints a line for each file from `from` on, up to one that wants the thread limit it does not have.
Run analyseFiles(const Options& options, int from, bool mayRecognise)
{
    // The store is scratch: in memory where the system has a folder for that, so that a short run
    // does not wait for the disk to sync what nobody keeps.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const QString parent = memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
    QTemporaryDir dir(parent + QStringLiteral("/analysis_driver-XXXXXX"));
    const ManagedObjectContextPtr moc =
        setupStore(dir.filePath(QStringLiteral("analysis.sqlite")), std::make_shared<AppWorkspace>(),
                   ManagedObjectModel::sourceBundlePath());
    if (!moc)
        return {false, std::nullopt};
    for (int index = from; index < options.files.size(); ++index) {
        const std::optional<QVariantMap> line = analyse(options.files[index], options.textOnly, options.scriptsFolder,
                                                        options.pdfOut, index, moc.get(), mayRecognise);
        if (!line)
            return {true, index};
        const QByteArray json = jsonData(*line);
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return {};
}

bool threadLimitInPlace()
{
    const char* value = std::getenv(ThreadLimit::kVariable);
    return value && *value;
}

// Starts the driver again with the thread limit, from file `index` on; returns only when it could
// not (the recognition then runs without the limit, which costs speed only).
void restartWithThreadLimit(const std::vector<char*>& arguments, int index)
{
    QByteArray at = QByteArray::number(index);
    std::vector<char*> again(arguments);
    again.push_back(const_cast<char*>("--resume-at"));
    again.push_back(at.data());
    again.push_back(nullptr);
    (void)ThreadLimit::ensureSingleThreadedEngines(again.data());
}

} // namespace

int main(int argc, char** argv)
{
    // The script engine marks its heap on as many helper threads as there are processors. The
    // driver runs one script at a time, and several drivers run side by side, so the helpers only
    // contend with each other: its own thread marks alone. Read when the first engine starts; a
    // setting in the environment is left alone.
    setenv("JSC_numberOfGCMarkers", "1", 0);
    const bool limited = threadLimitInPlace();
    const std::vector<char*> arguments(argv, argv + argc); // as given, before the application takes its own
    // Recognition draws page images, which wants a GUI application (offscreen will do).
    QGuiApplication app(argc, argv);
    const std::optional<Options> options = parseOptions(app.arguments().mid(1));
    if (!options) {
        std::fprintf(stderr, "usage: analysis_driver [--text-only] [--scripts FOLDER] [--pdf-out FOLDER] "
                             "[--resume-at N] FILE...\n");
        return 2;
    }
    Run run = analyseFiles(*options, options->resumeAt, limited);
    if (run.stoppedAt) {
        // The store and its folder are gone by now: a new start leaves nothing behind.
        restartWithThreadLimit(arguments, *run.stoppedAt);
        run = analyseFiles(*options, *run.stoppedAt, true);
    }
    if (!run.storeOpened) {
        std::fprintf(stderr, "could not open a store\n");
        return 1;
    }
    return 0;
}
