// The export of 10,000 documents into a ZIP (CSV, spreadsheet, the joined PDF, the DATEV archive),
// beside the fastest plain way to the same files in the same run: pdfunite joining the same PDFs,
// cp copying them for the DATEV archive, the same table written as CSV text and by the same
// spreadsheet library cell by cell, and the zip command packing the archive and the export. And
// the export's peak memory beside that of the open library with its documents fetched.
//
// The documents' PDFs are small generated invoices of one or two pages, each a file of its own, so
// that the figures show what 10,000 documents cost rather than the size of their files.
#include "BenchSupport.h"

#include "export/ExportColumns.h"
#include "export/ExportServiceRegistration.h"
#include "export/ExportWriter.h"

#include "library/LibraryServicesBridge.h"
#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"
#include "model/SyncServices.h"

#include "store/ManagedObjectContext.h"

#include "sync/SyncDeviceId.h"

#include "foundation/Decimal.h"
#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ScopedService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// Also the count that makeLibrary() checks at its end, so a library with fewer documents fails the
// prepare run. pdfunite and cp get the path of each PDF on one command line, which bounds how far
// this number can grow.
constexpr int kDocuments = 10000;
const QString kPackageName = QStringLiteral("Bench.papyrant");

// Hides nothing but the default time: 600,000 ms (ten minutes) here against two minutes in the
// shared version, since opening a package of this size for the first time builds its whole
// database.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 600000)
{
    return bench::pumpUntil(condition, timeoutMs);
}

// Used by the prepare run and by the benchmark, so both must agree on the folder's layout: the
// package and "data" side by side. Gives null when reading fails or the notification does not come
// in time.
QYTabrinoLibraryPtr openLibrary(const QString& folder)
{
    QYTabrinoLibrary::Options options;
    // The database built by the prepare run lies here, and the benchmark's opening finds it again
    // only under the same path.
    options.dataFolder = folder + QStringLiteral("/data");
    auto library = QYTabrinoLibrary::create(options);
    bool synced = false;
    // Registered before read(), so that a notification sent while reading is not missed.
    const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                      [&](const Notification&) { synced = true; });
    const auto opened = library->read(folder + u'/' + kPackageName);
    if (!opened || !pumpUntil([&] { return synced; })) {
        std::fprintf(stderr, "opening failed\n");
        library.reset();
    }
    // The observer writes to the local `synced` through a reference, so it has to go before this
    // function returns, on the failure path too.
    NotificationCenter::defaultCenter().removeObserver(token);
    return library;
}

// An invoice of one or two pages with a few lines of text.
QByteArray invoicePdf(int number, int pages)
{
    QPDF pdf;
    pdf.emptyPDF();
    // One font object shared by the pages of a file; each page's resources only refer to it.
    QPDFObjectHandle font =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    for (int page = 1; page <= pages; ++page) {
        QPDFObjectHandle dictionary = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        dictionary.replaceKey("/Resources", resources);
        // 14 TL sets the line spacing that the ' operator below uses: it moves down one line, then
        // shows its text. The 40 lines therefore run from y = 780 - 14 = 766 down to 780 - 40 * 14
        // = 220, inside the page's height of 842.
        std::string content = "BT /F1 11 Tf 60 780 Td 14 TL";
        for (int line = 0; line < 40; ++line)
            content += " (Invoice " + std::to_string(number) + " page " + std::to_string(page) + " item "
                       + std::to_string(line) + "  1 x 12.50 EUR) '";
        content += " ET";
        dictionary.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
        // `false` appends the page at the end, which keeps the pages in the order of the loop.
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dictionary)), false);
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // Copies the bytes, as the buffer is released when the function returns.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

// `--prepare library <folder>`: a package of 10,000 documents with amounts, dates and PDFs, opened
// once so that the per-device database is built.
bool makeLibrary(const QString& folder)
{
    const QString package = folder + u'/' + kPackageName;
    StateCreate state;
    state.currency = QStringLiteral("EUR");
    state.taxRates.insert(QStringLiteral("19"), TaxRate{19});
    if (!NewLibraryCreator::createNewLibrary(package, state))
        return false;
    QYTabrinoLibraryPtr library = openLibrary(folder);
    if (!library)
        return false;
    QElapsedTimer timer;
    timer.start();
    // Noon in UTC keeps the calendar day the same in time zones from -12 to +11 hours. With i %
    // 365 added below, the dates run from 1 January to 30 December 2024 and then start over.
    const QDateTime start(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    // 20 batches of 500, each in a private context of its own that is dropped after its save, so
    // the new objects do not all pile up in one context.
    for (int batch = 0; batch < kDocuments; batch += 500) {
        auto context = library->moc()->zqPrivateMOC();
        // A `return` in the block below leaves only the block, so this flag carries a failed asset
        // out to the function.
        bool stored = true;
        context->performAndWait([&] {
            for (int i = batch; i < std::min(kDocuments, batch + 500); ++i) {
                DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(context.get());
                doc->setValue(QStringLiteral("title"), QStringLiteral("Invoice %1").arg(i));
                doc->setValue(QStringLiteral("name"), QStringLiteral("RE-%1").arg(i));
                doc->setValue(QStringLiteral("date"), start.addDays(i % 365));
                doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
                // Amounts from 10.00 to 999.99 with the cents padded to two digits: document 5
                // gets 15.05, document 1234 gets 10 + 244 = 254 and 34 cents, so 254.34.
                doc->setValue(QStringLiteral("gross"),
                              QVariant::fromValue(Decimal::fromString(
                                  QStringLiteral("%1.%2").arg(10 + i % 990).arg(i % 100, 2, 10, QChar(u'0')))));
                doc->setValue(QStringLiteral("busy"), false);
                // Every third document has two pages, starting with document 0: 3,334 files of two
                // pages and 6,666 of one, 13,334 pages to join. The number in the text makes each
                // file's content different.
                const auto reference =
                    library->assetStoreLocally(invoicePdf(i, i % 3 == 0 ? 2 : 1), QStringLiteral("invoice.pdf"),
                                               QStringLiteral("application/pdf"), {});
                if (!reference) {
                    stored = false;
                    return;
                }
                doc->setZqAsset(*reference);
            }
        });
        // Saving takes two steps: the batch goes from the private context to its parent, then the
        // parent saves. Without the second the documents would stay in the parent's memory.
        if (!stored || !context->zqSaveToParent() || !library->moc()->zqSaveAndHandleError())
            return false;
    }
    // The condition never holds, so this turns the main loop for the full two seconds, and the
    // false it returns is expected.
    pumpUntil([] { return false; }, 2000); // the transactions written
    const qint64 count = library->moc()->zqCount(QStringLiteral("DocumentSchema"));
    library->close();
    std::fprintf(stderr, "library of %lld documents made in %.1f s\n", count, timer.elapsed() / 1e3);
    // Becomes the exit code of the prepare run, which preparedInput() checks in the parent
    // process.
    return count == kDocuments;
}

// The variable names a folder that already holds the package and its "data", which saves making
// the library again for each run. Without it a child process makes one that lives until this
// program ends.
QString libraryFolder()
{
    const QString given = qEnvironmentVariable("PAPYRANT_BENCH_EXPORT_LIBRARY");
    return given.isEmpty() ? bench::preparedInput(QStringLiteral("library")) : given;
}

// Waits without a time limit. A program that cannot be started also ends in false, as
// waitForFinished() then fails. Standard output is dropped, while errors still reach the terminal.
bool run(const QString& program, const QStringList& arguments, const QString& folder = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    const bool ok =
        process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return ok;
}

// The cells of the exported table, as its CSV holds them (fields quoted or not, ";" between them).
QList<QStringList> readCsv(const QString& path)
{
    QFile file(path);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList row;
    QString field;
    bool quoted = false;
    // A small state machine over the characters. Inside quotes, ";" and line breaks belong to the
    // field and "" stands for one quote: the line "a;b";"c""d" gives the two fields a;b and c"d.
    // Outside quotes a carriage return is dropped, so both kinds of line ending work.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                // Skips the second quote of the pair, which would otherwise end the field.
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n') {
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last row without a line break at its end; a file that ends with one leaves nothing here
    // and adds no empty row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// The same table written directly: CSV text, and a workbook of the spreadsheet library with a
// numeric cell for every number and a text cell for the rest.
bool writeTables(const QList<QStringList>& rows, const QString& folder)
{
    QFile csv(folder + QStringLiteral("/Tabrino.csv"));
    if (!csv.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += ';';
            // Quotes every field, whatever it holds, so separators and line breaks inside need no
            // check; only quotes are doubled.
            text += '"' + QString(row[c]).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
        }
        text += '\n';
    }
    csv.write(text);
    csv.close();
    lxw_workbook* workbook = workbook_new(QFile::encodeName(folder + QStringLiteral("/Tabrino.xlsx")).constData());
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            bool number = false;
            // Reads numbers in the C locale: "12.50" becomes a numeric cell, while "12,50", "RE-5"
            // and an empty field become text cells.
            const double value = rows[r][c].toDouble(&number);
            if (number)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
        }
    // The workbook is written to disk and freed here, so this result also tells whether the file
    // could be written.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The plain tools' share of the same work: the PDFs joined by pdfunite and copied by cp for the
// DATEV archive, the table written as CSV and spreadsheet, the DATEV archive and the export packed
// by zip.
bool baseline(const QStringList& pdfs, const QList<QStringList>& table, const QString& work)
{
    const QString folder = work + QStringLiteral("/Export");
    const QString datev = work + QStringLiteral("/DATEV");
    // Creates `work` itself as well, which the caller only names.
    QDir().mkpath(folder);
    QDir().mkpath(datev);
    QStringList join = pdfs;
    // pdfunite takes its last argument as the output, so this has to follow the inputs.
    join << folder + QStringLiteral("/Tabrino.pdf");
    // The stored files share names across folders: their folders come along.
    QStringList copy{QStringLiteral("--parents"), QStringLiteral("-t"), datev};
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        copy << pdfs[i];
    // The order matters: the export is packed last, when the joined PDF, DATEV.zip and both tables
    // lie in its folder. Each archive is written outside the folder it packs, so it cannot contain
    // itself, and "." with that folder as working directory keeps the names inside relative. The
    // first failure stops the rest.
    return run(QStringLiteral("pdfunite"), join) && run(QStringLiteral("cp"), copy)
           && run(
               QStringLiteral("zip"),
               {QStringLiteral("-q"), QStringLiteral("-r"), folder + QStringLiteral("/DATEV.zip"), QStringLiteral(".")},
               datev)
           && writeTables(table, folder)
           && run(
               QStringLiteral("zip"),
               {QStringLiteral("-q"), QStringLiteral("-r"), work + QStringLiteral("/Export.zip"), QStringLiteral(".")},
               folder);
}

ExportOptions exportOptions(QYTabrinoLibrary& library)
{
    // Starts from the library's own settings and then forces each format on, so the work does not
    // depend on which formats are stored there.
    ExportOptions options =
        ExportOptions::fromLocal(*library.settingsLocal(), ExportColumns::catalogue(library.currency(), {}));
    options.csv = options.xls = options.datev = options.pdf = options.zip = true;
    options.pdfMode = 1;
    return options;
}

void BM_ExportTenThousandDocuments(benchmark::State& state)
{
    const QString folder = libraryFolder();
    for (auto _ : state) {
        // Taken before the library opens, as the base for library_MB.
        const double empty = bench::residentBytes();
        QYTabrinoLibraryPtr library = openLibrary(folder);
        if (!library) {
            state.SkipWithError("the library did not open");
            return;
        }
        QList<DocumentSchema*> documents;
        // The pointers belong to the library's context and are used until the export ends, so the
        // library is closed only after that.
        for (ManagedObject* object : library->moc()->zqFetch(QStringLiteral("DocumentSchema")))
            documents << static_cast<DocumentSchema*>(object);
        QStringList pdfs;
        for (const DocumentSchema* document : documents) {
            (void)document->title(); // faulted in, as the list shows them
            pdfs << document->zqAssetFileUrl().toLocalFile();
        }
        // Taken with the documents fetched but before the table and the files are read: the base
        // that the export's peak is divided by.
        const double open = bench::residentBytes();

        QTemporaryDir work;
        // The table the baseline writes (read from an export's CSV), and every file read once.
        ExportOptions tables = exportOptions(*library);
        tables.csv = tables.xls = true;
        // Without the ZIP the export writes plain files into a folder, where the CSV can be read
        // back.
        tables.datev = tables.pdf = tables.zip = false;
        const QString tableFolder = work.filePath(QStringLiteral("tables"));
        (void)ExportWriter(tables).exportForPositions(documents, tableFolder);
        const QList<QStringList> table = readCsv(tableFolder + QStringLiteral("/Tabrino.csv"));
        // Brings the files into the system's cache. The baseline runs first and would otherwise
        // pay for the disk reads that the export is then spared.
        for (const QString& pdf : pdfs) {
            QFile file(pdf);
            if (file.open(QIODevice::ReadOnly))
                (void)file.readAll();
        }

        QElapsedTimer timer;
        timer.start();
        if (table.isEmpty() || !baseline(pdfs, table, work.filePath(QStringLiteral("baseline")))) {
            state.SkipWithError("the plain tools failed");
            return;
        }
        const double plain = timer.nsecsElapsed() / 1e9;

        // Comes after the baseline, whose tables are written in this process and would count in
        // the peak. The new peak starts at the present resident size, so it includes the open
        // library.
        bench::resetPeakMemory();
        timer.restart();
        const ExportResult result = ExportWriter(exportOptions(*library))
                                        .exportForPositions(documents, work.filePath(QStringLiteral("Export.zip")));
        const double ours = timer.nsecsElapsed() / 1e9;
        const double peak = bench::peakResidentBytes();
        // A document exported without its PDF counts as a failure too, since the export would then
        // have done less work than the baseline.
        if (result.failure != ExportResult::Failure::None || !result.withoutPdf.isEmpty()) {
            state.SkipWithError("the export failed");
            return;
        }
        // Only the export counts as the benchmark's time; opening, warming up and the baseline
        // stay out.
        state.SetIterationTime(ours);
        state.counters["documents"] = double(documents.size());
        state.counters["export_s"] = ours;
        state.counters["floor_s"] = plain;
        // Above 1 the export is slower than the plain tools: 30 s against 20 s gives 1.5.
        state.counters["ratio"] = ours / plain;
        state.counters["library_MB"] = (open - empty) / 1e6;
        state.counters["process_open_MB"] = open / 1e6;
        state.counters["export_peak_MB"] = peak / 1e6;
        state.counters["memory_ratio"] = peak / open;
        state.counters["zip_MB"] = double(QFileInfo(work.filePath(QStringLiteral("Export.zip"))).size()) / 1e6;
        state.counters["plain_zip_MB"] =
            double(QFileInfo(work.filePath(QStringLiteral("baseline/Export.zip"))).size()) / 1e6;
        library->close();
    }
}

// UseManualTime() makes the SetIterationTime() above count. The counters are assigned, not summed,
// so with more iterations they would show the last one only.
BENCHMARK(BM_ExportTenThousandDocuments)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// An unknown name gives false, and with it exit code 1 for the child process.
bool prepare(const QString& what, const QString& folder)
{
    return what == QStringLiteral("library") && makeLibrary(folder);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    // Set up before the prepare check, because that run opens a library as well. Locals are
    // destroyed in reverse order, so both services go before the application object.
    ScopedService<SyncServices> sync{makeSyncServices()};
    ScopedService<LibraryServices> services{std::make_shared<LibraryServicesBridge>()};
    registerExportServices();
    // Has to come before the benchmark library sees the arguments: the child run makes its input
    // and ends without running a benchmark.
    if (int code = 0; bench::isPrepareRun(argc, argv, prepare, &code))
        return code;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    unregisterExportServices();
    return 0;
}
