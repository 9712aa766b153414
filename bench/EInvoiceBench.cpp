// Reading an XRechnung invoice (CII) and rendering it as a PDF through a fresh e-invoice script
// host, as the import does for an XML file, and reading the invoice a hybrid PDF carries, as the
// import does for such a PDF (also one with a great many objects of its own), beside a native
// parse of the same XML that picks out the same values (Qt's streaming XML reader and pugixml),
// and beside the fixed cost of a host alone.
#include "import/script/JavascriptEInvoiceAPI.h"
#include "import/script/JavascriptFakeAPI.h"
#include "library/NewLibraryCreator.h"
#include "library/SampleLibrary.h"
#include "model/AppWorkspace.h"
#include "model/DocumentSchema.h"
#include "model/ModelStore.h"
#include "model/SyncServices.h"
#include "pdf/PdfAttachments.h"
#include "store/ManagedObjectModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <string>
#include <string_view>
#include <vector>

#include <thread>

namespace {

const QByteArray& sample()
{
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(PAPYRANT_EINVOICE_SAMPLE));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

ManagedObjectContext* store()
{
    static QTemporaryDir dir;
    static const ManagedObjectContextPtr moc =
        setupStore(dir.filePath(QStringLiteral("bench.sqlite")), std::make_shared<AppWorkspace>(),
                   ManagedObjectModel::sourceBundlePath());
    return moc.get();
}

// Runs `step` with a new document in a private context, off the main thread, where the host
// refuses to block; the document is dropped again.
template <typename Step>
void onWorker(const ManagedObjectContextPtr& child, Step&& step)
{
    std::thread worker([&] {
        child->performAndWait([&] {
            DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(child.get());
            step(*doc);
            child->deleteObject(doc);
        });
    });
    worker.join();
}

// The whole import step for an XML invoice: a host, the script reading the XML and drawing the
// PDF, the values written into a document.
void BM_XmlInvoiceToPdf(benchmark::State& state)
{
    const ManagedObjectContextPtr child = store()->zqPrivateMOC();
    qint64 bytes = 0;
    for (auto _ : state) {
        onWorker(child, [&](DocumentSchema& doc) {
            JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR), JavascriptApi::kDefaultTimeLimit,
                                      QStringLiteral("de"));
            const std::optional<QByteArray> pdf = api.pdfFromXmlBin(sample(), doc, false);
            bytes = pdf ? pdf->size() : -1;
        });
        if (bytes <= 0)
            state.SkipWithError("no PDF");
    }
    state.counters["pdfBytes"] = double(bytes);
}
BENCHMARK(BM_XmlInvoiceToPdf)->Unit(benchmark::kMillisecond);

// A hybrid PDF invoice with `objects` objects of its own beside the invoice file (0: the sample
// as it is): a sample PDF, its invoice attached to a copy that holds the filler objects.
QByteArray hybridPdf(int objects)
{
    QFile file(QStringLiteral(PAPYRANT_EINVOICE_PDF_SAMPLE));
    const QByteArray original = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (objects == 0)
        return original;
    QPDF pdf;
    pdf.processMemoryFile("sample", original.constData(), size_t(original.size()));
    QPDFObjectHandle filler = QPDFObjectHandle::newArray();
    for (int i = 0; i < objects; ++i)
        filler.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /N [1 2 3] /T (filler text) >>")));
    pdf.getRoot().replaceKey("/Filler", filler);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer(writer.getBuffer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The import step for a hybrid PDF: the invoice file found, a host, the script reading it, the
// values written into a document.
void BM_PdfInvoiceRead(benchmark::State& state)
{
    const QByteArray pdf = hybridPdf(int(state.range(0)));
    const ManagedObjectContextPtr child = store()->zqPrivateMOC();
    bool read = false;
    for (auto _ : state) {
        onWorker(child, [&](DocumentSchema& doc) {
            JavascriptEInvoiceAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
            read = api.parseEInvoiceBin(pdf, doc, false);
        });
        if (!read)
            state.SkipWithError("no invoice read");
    }
    state.counters["pdfMiB"] = double(pdf.size()) / 1048576.0;
}
BENCHMARK(BM_PdfInvoiceRead)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// A host that evaluates the script, without a call: the fixed share of the step above.
void BM_HostCreation(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JavascriptEInvoiceAPI(QStringLiteral(PAPYRANT_SCRIPTS_DIR)).context());
}
BENCHMARK(BM_HostCreation)->Unit(benchmark::kMillisecond);

// The baseline: the same XML parsed natively, taking the issue date, grand total, tax total,
// rates, IBAN and currency by their element names.
void BM_NativeXmlParse(benchmark::State& state)
{
    int found = 0;
    for (auto _ : state) {
        QXmlStreamReader reader(sample());
        QString date, gross, tax, iban, currency;
        QStringList rates;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = reader.name();
            if (name == u"DateTimeString" && date.isEmpty())
                date = reader.readElementText();
            else if (name == u"GrandTotalAmount")
                gross = reader.readElementText();
            else if (name == u"TaxTotalAmount")
                tax = reader.readElementText();
            else if (name == u"RateApplicablePercent")
                rates << reader.readElementText();
            else if (name == u"IBANID")
                iban = reader.readElementText();
            else if (name == u"InvoiceCurrencyCode")
                currency = reader.readElementText();
        }
        found = int(!date.isEmpty()) + int(!gross.isEmpty()) + int(!tax.isEmpty()) + int(!currency.isEmpty());
        benchmark::DoNotOptimize(rates);
        if (reader.hasError())
            state.SkipWithError("XML error");
    }
    state.counters["fieldsFound"] = found;
}
BENCHMARK(BM_NativeXmlParse)->Unit(benchmark::kMicrosecond);

// The same with pugixml, a native DOM parser: the document parsed whole, the fields taken by the
// local names of their elements in one walk.
void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray bytes = sample();
    int found = 0;
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_buffer(bytes.constData(), size_t(bytes.size()))) {
            state.SkipWithError("XML error");
            return;
        }
        struct Fields : pugi::xml_tree_walker
        {
            std::string date, gross, tax, iban, currency;
            std::vector<std::string> rates;
            bool for_each(pugi::xml_node& node) override
            {
                if (node.type() != pugi::node_element)
                    return true;
                std::string_view name = node.name();
                if (const auto colon = name.find(':'); colon != std::string_view::npos)
                    name.remove_prefix(colon + 1);
                const char* text = node.child_value();
                if (name == "DateTimeString" && date.empty())
                    date = text;
                else if (name == "GrandTotalAmount")
                    gross = text;
                else if (name == "TaxTotalAmount")
                    tax = text;
                else if (name == "RateApplicablePercent")
                    rates.emplace_back(text);
                else if (name == "IBANID")
                    iban = text;
                else if (name == "InvoiceCurrencyCode")
                    currency = text;
                return true;
            }
        } fields;
        document.traverse(fields);
        found = int(!fields.date.empty()) + int(!fields.gross.empty()) + int(!fields.tax.empty())
                + int(!fields.currency.empty());
        benchmark::DoNotOptimize(fields.rates);
    }
    state.counters["fieldsFound"] = found;
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMicrosecond);

// A sample library of the given number of documents generated into a package (the script's
// records, transaction 0 and the invoice list), as the window benchmarks make theirs.
void BM_GenerateSampleLibrary(benchmark::State& state)
{
    StateCreate settings;
    settings.currency = QStringLiteral("EUR");
    settings.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    settings.taxRates.insert(QStringLiteral("7"), TaxRate{7});
    const auto source = [](int count, const QString& currency, const QList<double>& rates) {
        return JavascriptFakeAPI(QStringLiteral(PAPYRANT_SCRIPTS_DIR), std::chrono::minutes(5), QStringLiteral("en"))
            .createFakeContent(count, currency, rates);
    };
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("Sample.papyrant"));
        if (!generateFakeData(package, settings.currency, settings.taxRates,
                              NewLibraryCreator::initialChanges(settings, currentDeviceId()), source,
                              int(state.range(0))))
            state.SkipWithError("no sample library");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GenerateSampleLibrary)->Arg(250)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
