// The import of text PDFs into a fresh library, whole (file read, duplicate check, document made,
// the PDF engine's words and text, the feature script, the file stored, the saves and the change
// records for the other computers), beside the PDF engine's extraction of the same files alone;
// a batch through the widened queue beside one at a time; and the resident size over a batch of
// 1,000 documents. The sample invoices are copied with one distinct byte run each, so that no
// copy is a duplicate of another. Run with --benchmark_enable_random_interleaving=true.
#include "BenchSupport.h"

#include "import/ImportAttachment.h"
#include "import/PdfFoundSource.h"
#include "import/QYImport.h"
#include "import/ScriptFeatureReader.h"
#include "import/script/JavascriptFeaturesAPI.h"
#include "import/script/ScriptEnginePool.h"

#include "library/LibraryServicesBridge.h"
#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"

#include "sync/SyncDeviceId.h"

#include "model/DocumentSchema.h"
#include "model/SyncServices.h"

#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/QYUndoManager.h"
#include "foundation/ScopedService.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A sample file, with the extension it is imported by.
struct SampleFile
{
    QString path;
    QString extension;
    QByteArray bytes;
};

// The files below the folders that match the filters, in the order of their paths.
std::vector<SampleFile> readSamples(const QStringList& folders, const QStringList& filters)
{
    QStringList paths;
    for (const QString& folder : folders) {
        QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    paths.sort();
    std::vector<SampleFile> out;
    for (const QString& path : std::as_const(paths)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.push_back({path, QFileInfo(path).suffix().toLower(), file.readAll()});
    }
    return out;
}

const std::vector<QByteArray>& samples()
{
    static const std::vector<QByteArray> files = [] {
        std::vector<QByteArray> out;
        for (SampleFile& sample : readSamples({QStringLiteral(PAPYRANT_PDF_SAMPLES)}, {QStringLiteral("*.pdf")}))
            out.push_back(std::move(sample.bytes));
        return out;
    }();
    return files;
}

// Copy `n` of the samples: a comment after the end marker makes its checksum its own.
QByteArray distinctCopy(int n)
{
    const QByteArray& bytes = samples()[static_cast<size_t>(n) % samples().size()];
    return bytes + "\n%copy " + QByteArray::number(n) + "\n";
}

// The sample files of every kind the import reads: text PDFs, hybrid PDF invoices, XML invoices.
const std::vector<SampleFile>& mixedSamples()
{
    static const std::vector<SampleFile> files =
        readSamples({QStringLiteral(PAPYRANT_SAMPLES "/pdf-text"), QStringLiteral(PAPYRANT_SAMPLES "/einvoice-pdf"),
                     QStringLiteral(PAPYRANT_SAMPLES "/einvoice-xml")},
                    {QStringLiteral("*.pdf"), QStringLiteral("*.xml"), QStringLiteral("*.XML")});
    return files;
}

// Copy `n` of the mixed samples, made distinct by a comment at its end.
std::pair<QString, QByteArray> distinctMixed(int n)
{
    const SampleFile& sample = mixedSamples()[static_cast<size_t>(n) % mixedSamples().size()];
    const QByteArray mark = sample.extension == u"pdf" ? "\n%copy " + QByteArray::number(n) + "\n"
                                                       : "\n<!-- copy " + QByteArray::number(n) + " -->\n";
    return {sample.extension, sample.bytes + mark};
}

// Turns the main loop the way the program's does, asleep until an event arrives (or the tick for
// the next look at the condition), so that the main thread takes no processor from the workers.
// (processEvents() with a time limit never sleeps: it returns at once when nothing is pending.)
void pumpUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(600'000);
    QTimer tick;
    tick.start(2);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The import's extraction without the script, to tell the two apart.
class ExtractionOnly : public FeatureReader
{
public:
    std::optional<QVariantMap> parseFeaturesForImport(const QByteArray& pdf, QYTabrinoLibrary*) override
    {
        const auto extracted = PdfFoundSource::extractNow(pdf, 3);
        if (!extracted || !extracted->text)
            return std::nullopt;
        return QVariantMap{{QStringLiteral("text"), *extracted->text}};
    }
    std::optional<QVariantMap> textForImport(const QByteArray& pdf) override
    {
        return parseFeaturesForImport(pdf, nullptr);
    }
    void populateDoc(const QVariantMap&, DocumentSchema&, bool) override {}
};

// The import module the program's session attaches to the library.
struct BenchShell
{
    int withScript = 1; // 0: no feature step, 1: the script, 2: the extraction alone, 3: the program's steps
    std::shared_ptr<QYImport> makeImportModule()
    {
        ImportSteps steps;
        if (withScript == 3)
            steps = ImportSteps::standard(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        else if (withScript == 1)
            steps.features = std::make_shared<ScriptFeatureReader>(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        else if (withScript == 2)
            steps.features = std::make_shared<ExtractionOnly>();
        module = QYImport::create(steps);
        return module;
    }
    std::shared_ptr<QYImport> module;
};

// A fresh library (or a copy of `existing`, a folder made by `bench_window --prepare library`) with
// `count` distinct sample files beside it, ready to import.
struct Fixture
{
    explicit Fixture(int count, int withScript = 1, const QString& existing = {})
    {
        shell->withScript = withScript;
        const QString package = dir.filePath(QStringLiteral("Bench.papyrant"));
        if (!existing.isEmpty()) {
            // A copy of the package and of its per-device folder (with the database built).
            for (const QString& part : {QStringLiteral("Bench.papyrant"), QStringLiteral("data")})
                if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), existing + u'/' + part, dir.path()})
                    != 0)
                    std::fprintf(stderr, "the library was not copied\n");
        } else {
            StateCreate state;
            state.currency = QStringLiteral("EUR");
            if (!NewLibraryCreator::createNewLibrary(package, state))
                std::fprintf(stderr, "the library was not made\n");
        }
        QDir().mkpath(dir.filePath(QStringLiteral("in")));
        for (int i = 0; i < count; ++i) {
            // The program's steps get the mixed samples, the others the text PDFs.
            const auto [extension, bytes] =
                withScript == 3 ? distinctMixed(i)
                                : std::pair<QString, QByteArray>(QStringLiteral("pdf"), distinctCopy(i));
            const QString path =
                dir.filePath(QStringLiteral("in/%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(extension));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            urls.append(QUrl::fromLocalFile(path));
        }
        QYTabrinoLibrary::Options options;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        library = QYTabrinoLibrary::create(options);
        int syncs = 0;
        const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                          [&](const Notification&) { ++syncs; });
        if (!library->read(package))
            std::fprintf(stderr, "the library did not open\n");
        attachImport(*library, shell->makeImportModule(), nullptr);
        pumpUntil([&] { return syncs > 0; });
        NotificationCenter::defaultCenter().removeObserver(token);
    }
    ~Fixture()
    {
        if (library)
            library->close();
    }

    // Imports every file as one batch, widened or one at a time, and waits until it is all saved.
    void importAll(bool widened, const std::function<void(qint64)>& progress = {})
    {
        auto& module = *shell->module;
        if (widened) {
            module.configure();
            module.kickOffImports();
            pumpUntil([&] { return module.importQueue()->maxConcurrentOperationCount() > 1; });
        } else {
            module.kickOffImports();
        }
        auto session = std::make_shared<QYImportSession>();
        module.addImportWithUrls(urls, session);
        // How many import steps ran at once, over the time of the batch: the queue runs as many of
        // its jobs as its width allows, so the lesser of the two is the number running.
        double stepSeconds = 0;
        auto sampledAt = std::chrono::steady_clock::now();
        const auto started = sampledAt;
        pumpUntil([&] {
            if (progress)
                progress(session->importCount());
            const int count = module.importQueue()->operationCount();
            const auto now = std::chrono::steady_clock::now();
            stepSeconds += std::min(count, module.importQueue()->maxConcurrentOperationCount())
                           * std::chrono::duration<double>(now - sampledAt).count();
            sampledAt = now;
            return count == 0;
        });
        const double seconds = std::chrono::duration<double>(sampledAt - started).count();
        stepsAtOnce = seconds > 0 ? stepSeconds / seconds : 0;
        imported = session->importCount();
        if (!session->errorMessages().isEmpty())
            std::fprintf(stderr, "%d failed, first: %s\n", static_cast<int>(session->errorMessages().size()),
                         qPrintable(session->errorMessages().first()));
    }

    ScopedService<SyncServices> sync{makeSyncServices()};
    ScopedService<LibraryServices> services{std::make_shared<LibraryServicesBridge>()};
    std::shared_ptr<BenchShell> shell = std::make_shared<BenchShell>();
    QTemporaryDir dir;
    QList<QUrl> urls;
    QYTabrinoLibraryPtr library;
    qint64 imported = 0;
    double stepsAtOnce = 0; // the average number of import steps running during importAll()
};

// The processor time of all the program's threads, in seconds.
double processorSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Beside the time a document takes, the processor time it takes over all threads, and how many
// processors were busy on average (on a shared machine, how many the work got), summed over the
// timed parts.
struct ProcessorUse
{
    void begin()
    {
        cpuAtStart = processorSeconds();
        mainAtStart = processorSeconds(RUSAGE_THREAD);
        wallAtStart = std::chrono::steady_clock::now();
    }
    void end()
    {
        cpu += processorSeconds() - cpuAtStart;
        mainThread += processorSeconds(RUSAGE_THREAD) - mainAtStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
    }
    void report(benchmark::State& state, qint64 documents) const
    {
        state.counters["cpu_per_document_ms"] = cpu * 1000.0 / static_cast<double>(std::max<qint64>(1, documents));
        state.counters["processors_busy"] = wall > 0 ? cpu / wall : 0;
        // The main thread takes every save in turn: how much of the time it was busy.
        state.counters["main_thread_ms_per_document"] =
            mainThread * 1000.0 / static_cast<double>(std::max<qint64>(1, documents));
        state.counters["main_thread_busy"] = wall > 0 ? mainThread / wall : 0;
    }

    double cpu = 0;
    double mainThread = 0;
    double mainAtStart = 0;
    double wall = 0;
    double cpuAtStart = 0;
    std::chrono::steady_clock::time_point wallAtStart;
};

void perDocument(benchmark::State& state, qint64 documents)
{
    state.counters["documents"] =
        benchmark::Counter(static_cast<double>(documents), benchmark::Counter::kAvgIterations);
    state.counters["per_document"] =
        benchmark::Counter(static_cast<double>(documents), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the import asks of the PDF engine for each file: open the bytes, the words of the first
// pages and the text of the whole document, as JSON.
void BM_EngineExtraction(benchmark::State& state)
{
    const int count = static_cast<int>(samples().size());
    qint64 done = 0;
    ProcessorUse use;
    use.begin();
    for (auto _ : state)
        for (int i = 0; i < count; ++i) {
            const auto extracted = PdfFoundSource::extractNow(distinctCopy(i), 3);
            benchmark::DoNotOptimize(extracted);
            ++done;
        }
    use.end();
    use.report(state, done);
    perDocument(state, done);
}
BENCHMARK(BM_EngineExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resident size over 1,000 extractions alone (no library, no records).
void BM_EngineExtractionMemory(benchmark::State& state)
{
    for (auto _ : state) {
        double at100 = 0;
        for (int i = 0; i < 1000; ++i) {
            if (i == 100)
                at100 = bench::residentBytes();
            const auto extracted = PdfFoundSource::extractNow(distinctCopy(i), 3);
            benchmark::DoNotOptimize(extracted);
        }
        state.counters["growth_per_doc_KiB"] = (bench::residentBytes() - at100) / 1024.0 / 900;
    }
}
BENCHMARK(BM_EngineExtractionMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Where the resident memory lies, read from /proc/self/smaps: the C library's heap (the main
// arena's "[heap]" and the other arenas, which it maps at 64 MiB boundaries), executable anonymous
// memory (compiled script code), the other anonymous mappings (the script engine's own allocator
// and its collected heap, thread stacks, and jemalloc's heap where the build links it) and mapped
// files.
struct ResidentByKind
{
    double cHeap = 0;
    double executable = 0;
    double otherAnonymous = 0;
    double files = 0;
};

ResidentByKind residentByKind()
{
    ResidentByKind out;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    double* kind = nullptr;
    while (std::getline(smaps, line)) {
        const size_t dash = line.find('-');
        const size_t space = line.find(' ');
        if (dash != std::string::npos && space != std::string::npos && dash < space && line.find(':') > space) {
            std::istringstream fields(line);
            std::string range, perms, offset, device, inode, name;
            fields >> range >> perms >> offset >> device >> inode >> name;
            const unsigned long start = std::stoul(range.substr(0, dash), nullptr, 16);
            if (name == "[heap]" || (name.empty() && start % (64ul << 20) == 0))
                kind = &out.cHeap;
            else if (name.empty() && perms.find('x') != std::string::npos)
                kind = &out.executable;
            else if (name.empty() || name[0] == '[')
                kind = &out.otherAnonymous;
            else
                kind = &out.files;
        } else if (kind && line.rfind("Rss:", 0) == 0) {
            *kind += std::stod(line.substr(4)) * 1024.0;
        }
    }
    return out;
}

// The resident size sampled every 100 documents: the least-squares slope over the samples per
// document tells a steady growth from the swings of a single pair of readings (memory freed by
// the engine is handed back a little later, so one reading may catch more of it than another).
class ResidentSamples
{
public:
    void add(qint64 documents)
    {
        std::lock_guard lock(m_mutex);
        m_points.emplace_back(static_cast<double>(documents), bench::residentBytes());
        m_heapPoints.emplace_back(static_cast<double>(documents), bench::heapBytes());
        if (m_points.size() == 1)
            m_first = residentByKind();
    }
    // The slope in KiB per document, or 0 with fewer than two samples.
    double slopeKiB() const
    {
        std::lock_guard lock(m_mutex);
        return slopeOf(m_points);
    }
    // The same for the heap in use: what is held, apart from memory freed but not given back.
    double heapSlopeKiB() const
    {
        std::lock_guard lock(m_mutex);
        return slopeOf(m_heapPoints);
    }
    static double slopeOf(const std::vector<std::pair<double, double>>& points)
    {
        const double n = static_cast<double>(points.size());
        if (n < 2)
            return 0;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [x, y] : points) {
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double denominator = n * sxx - sx * sx;
        return denominator == 0 ? 0 : (n * sxy - sx * sy) / denominator / 1024.0;
    }
    // Growth of each kind of mapping from the first sample to now, in KiB per document.
    void countKinds(benchmark::State& state, qint64 documents) const
    {
        const ResidentByKind now = residentByKind();
        std::lock_guard lock(m_mutex);
        if (m_points.empty())
            return;
        const double per = 1024.0 * std::max<double>(1, static_cast<double>(documents) - m_points.front().first);
        state.counters["growth_c_heap_KiB"] = (now.cHeap - m_first.cHeap) / per;
        state.counters["growth_executable_KiB"] = (now.executable - m_first.executable) / per;
        state.counters["growth_other_anon_KiB"] = (now.otherAnonymous - m_first.otherAnonymous) / per;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<double, double>> m_points;
    std::vector<std::pair<double, double>> m_heapPoints;
    ResidentByKind m_first;
};

// Processor time of the whole process (all threads, the engine's own helpers included).
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The feature script alone, a fresh script object per document as the import makes it, on the
// widened queue's number of threads: how much the resident size and the C heap in use grow per
// document after the first 100 (the slope of the resident size over samples every 100 documents,
// and where the growth from the first sample to the end lies), and the time and the processor
// time (of all threads) a document takes.
void BM_ScriptHostMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::vector<QByteArray> inputs;
    for (int i = 0; i < static_cast<int>(samples().size()); ++i)
        if (const auto extracted = PdfFoundSource::extractNow(distinctCopy(i), 3))
            inputs.push_back(extracted->json);
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<double> at100{0};
        std::atomic<double> heapAt100{0};
        ResidentSamples resident;
        auto work = [&] {
            for (int i = next++; i < count; i = next++) {
                if (i == 100) {
                    at100 = bench::residentBytes();
                    heapAt100 = bench::heapBytes();
                }
                if (i >= 100 && i % 100 == 0)
                    resident.add(i);
                JavascriptFeaturesAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
                const auto answer = api.parseFeatures(inputs[static_cast<size_t>(i) % inputs.size()], nullptr);
                benchmark::DoNotOptimize(answer);
            }
        };
        const double cpuBefore = processCpuSeconds();
        std::vector<std::unique_ptr<QThread>> pool;
        for (int t = 0; t < threads; ++t)
            pool.push_back(std::unique_ptr<QThread>(QThread::create(work)));
        for (auto& thread : pool)
            thread->start();
        for (auto& thread : pool)
            thread->wait();
        resident.add(count);
        state.counters["cpu_per_doc_ms"] = (processCpuSeconds() - cpuBefore) * 1000.0 / count;
        const double per = 1024.0 * (count - 100);
        state.counters["growth_per_doc_KiB"] = (bench::residentBytes() - at100) / per;
        state.counters["heap_growth_per_doc_KiB"] = (bench::heapBytes() - heapAt100) / per;
        state.counters["slope_per_doc_KiB"] = resident.slopeKiB();
        state.counters["heap_slope_per_doc_KiB"] = resident.heapSlopeKiB();
        resident.countKinds(state, count);
    }
    perDocument(state, count);
}
BENCHMARK(BM_ScriptHostMemory)
    ->Args({1000, 1})
    ->Args({1000, 8})
    ->Args({5000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// `count` files as one batch, one at a time or through the queue widened to max(8, processors),
// into a fresh library or a copy of `existing`.
void importBatch(benchmark::State& state, int count, bool widened, const QString& existing = {})
{
    qint64 done = 0;
    ProcessorUse use;
    std::optional<Fixture> fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        fixture.emplace(count, 1, existing);
        state.ResumeTiming();
        use.begin();
        fixture->importAll(widened);
        use.end();
        done += fixture->imported;
    }
    fixture.reset();
    use.report(state, done);
    perDocument(state, done);
    if (widened)
        state.counters["processors"] = QThread::idealThreadCount();
}

// The whole import of the same files, one at a time, into a fresh library.
void BM_ImportOneAtATime(benchmark::State& state)
{
    importBatch(state, state.range(0) > 0 ? static_cast<int>(state.range(0)) : static_cast<int>(samples().size()),
                false);
}
BENCHMARK(BM_ImportOneAtATime)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The two figures of the first goal measured in turn, iteration by iteration, so that a shared
// machine's changing load falls on both alike: the engine's extraction of the sample files, then
// their whole import one at a time into a fresh library. The ratio is of the sums.
void BM_ImportAgainstExtraction(benchmark::State& state)
{
    const int count = static_cast<int>(samples().size());
    double extraction = 0;
    double import = 0;
    qint64 done = 0;
    std::unique_ptr<Fixture> fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        fixture = std::make_unique<Fixture>(count);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            const auto extracted = PdfFoundSource::extractNow(distinctCopy(i), 3);
            benchmark::DoNotOptimize(extracted);
        }
        const auto extracted = std::chrono::steady_clock::now();
        fixture->importAll(false);
        const auto imported = std::chrono::steady_clock::now();
        extraction += std::chrono::duration<double, std::milli>(extracted - start).count();
        import += std::chrono::duration<double, std::milli>(imported - extracted).count();
        done += fixture->imported;
    }
    fixture.reset();
    const double runs = static_cast<double>(state.iterations());
    state.counters["extraction_ms_per_document"] = extraction / runs / count;
    state.counters["import_ms_per_document"] = done > 0 ? import / static_cast<double>(done) : 0;
    state.counters["import_over_extraction"] =
        extraction > 0 ? import / extraction * runs * count / std::max<double>(1, static_cast<double>(done)) : 0;
}
BENCHMARK(BM_ImportAgainstExtraction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same batch of 200 through the widened queue.
void BM_ImportWidened(benchmark::State& state)
{
    importBatch(state, static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_ImportWidened)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same batch into a library that holds 50,000 documents already, as a user's does: what each
// save costs beyond the import itself grows with the library. The library is the one
// "PAPYRANT_BENCH_LIBRARY" names (made by `bench_window --prepare library <folder>`).
void BM_ImportWidenedIntoLargeLibrary(benchmark::State& state)
{
    const QString existing = qEnvironmentVariable("PAPYRANT_BENCH_LIBRARY");
    if (existing.isEmpty()) {
        state.SkipWithError("PAPYRANT_BENCH_LIBRARY names no library (bench_window --prepare library <folder>)");
        return;
    }
    importBatch(state, static_cast<int>(state.range(0)), true, existing);
}
BENCHMARK(BM_ImportWidenedIntoLargeLibrary)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Where the database write limits the widened queue: only the two saves an import makes for each
// of the same documents (the busy record, then the finished one with its text and stored file),
// each into the library's main context and from there into the store, from as many worker
// threads as the argument says, without the rest of the import.
void BM_ImportSavesAlone(benchmark::State& state)
{
    const int count = 200;
    const int threads = static_cast<int>(state.range(0));
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i) {
        const auto extracted = PdfFoundSource::extractNow(distinctCopy(i), 3);
        texts.push_back(extracted && extracted->text ? *extracted->text : QString());
    }
    qint64 done = 0;
    ProcessorUse use;
    std::unique_ptr<Fixture> fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.reset();
        fixture = std::make_unique<Fixture>(0, 0);
        QYTabrinoLibrary* const library = fixture->library.get();
        std::vector<QString> references;
        for (int i = 0; i < count; ++i)
            references.push_back(library
                                     ->assetStoreLocally(distinctCopy(i), QStringLiteral("%1.pdf").arg(i),
                                                         QStringLiteral("application/pdf"), {})
                                     .value_or(QString()));
        const QDateTime group = QDateTime::currentDateTimeUtc();
        std::atomic<int> next{0};
        std::atomic<int> saved{0};
        std::atomic<int> finished{0};
        auto work = [&] {
            for (int i = next++; i < count; i = next++) {
                auto context = library->moc()->zqPrivateMOC();
                DocumentSchema* doc = nullptr;
                context->performAndWait([&] {
                    doc = DocumentSchema::zqMakeDocumentSchema(context.get());
                    doc->setValue(QStringLiteral("title"), QStringLiteral("%1.pdf").arg(i));
                    doc->setValue(QStringLiteral("notes"), QStringLiteral(""));
                    doc->setValue(QStringLiteral("importGroupDate"), group);
                    doc->setValue(QStringLiteral("currencyCode"), doc->defaultCurrencyCode());
                    doc->setValue(QStringLiteral("busy"), true);
                });
                bool ok = context->zqSaveToParent();
                context->performAndWait([&] {
                    doc->setValue(QStringLiteral("content"), texts[static_cast<size_t>(i)]);
                    doc->setValue(QStringLiteral("urlString"), QStringLiteral("file:///in/%1.pdf").arg(i));
                    doc->setZqAsset(references[static_cast<size_t>(i)]);
                    doc->setValue(QStringLiteral("busy"), false);
                    doc->setValue(QStringLiteral("statusMessage"), QVariant());
                });
                ok = context->zqSaveToParent() && ok;
                if (ok)
                    ++saved;
            }
            ++finished;
        };
        state.ResumeTiming();
        use.begin();
        std::vector<std::unique_ptr<QThread>> pool;
        for (int t = 0; t < threads; ++t)
            pool.push_back(std::unique_ptr<QThread>(QThread::create(work)));
        for (auto& thread : pool)
            thread->start();
        pumpUntil([&] { return finished == threads; });
        for (auto& thread : pool)
            thread->wait();
        use.end();
        done += saved;
    }
    fixture.reset();
    use.report(state, done);
    perDocument(state, done);
}
BENCHMARK(BM_ImportSavesAlone)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 1,000 documents in one batch (and 3,000, where a steady growth stands out from the warm-up of
// the first thousand): the resident size once 100 are in and once all are, its slope over samples
// every 100 documents, how much the C heap in use grew meanwhile (what the records
// and caches hold; the rest of the resident growth is memory freed but not given back), and in
// which kind of mapping the growth lies.
void BM_ImportMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Fixture fixture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        double at100 = 0;
        double heapAt100 = 0;
        ResidentSamples resident;
        qint64 sampled = 0;
        fixture.importAll(true, [&](qint64 imported) {
            if (at100 == 0 && imported >= 100) {
                at100 = bench::residentBytes();
                heapAt100 = bench::heapBytes();
            }
            if (imported >= 100 && imported / 100 > sampled / 100) {
                sampled = imported;
                resident.add(imported);
            }
        });
        const double after = bench::residentBytes();
        resident.add(fixture.imported);
        state.counters["heap_growth_per_doc_KiB"] =
            (bench::heapBytes() - heapAt100) / 1024.0 / std::max<qint64>(1, fixture.imported - 100);
        state.counters["documents"] = static_cast<double>(fixture.imported);
        state.counters["rss_at_100_MiB"] = at100 / 1048576.0;
        state.counters["rss_at_end_MiB"] = after / 1048576.0;
        state.counters["growth_per_doc_KiB"] = (after - at100) / 1024.0 / std::max<qint64>(1, fixture.imported - 100);
        state.counters["slope_per_doc_KiB"] = resident.slopeKiB();
        state.counters["heap_slope_per_doc_KiB"] = resident.heapSlopeKiB();
        resident.countKinds(state, fixture.imported);
        // What the records themselves hold: the text of each document and its tokens for the
        // classifier, kept by the main context.
        qint64 text = 0;
        qint64 tokens = 0;
        // And the payload of all their values (texts and data; numbers and dates inline).
        qint64 payload = 0;
        qint64 documents = 0;
        for (ManagedObject* doc : fixture.library->moc()->registeredObjects()) {
            if (doc->entity().name() != u"DocumentSchema")
                continue;
            text += doc->value(QStringLiteral("content")).toString().size() * 2;
            tokens += doc->value(QStringLiteral("metaData")).toString().size() * 2;
            ++documents;
            for (int i = 0; i < doc->entity().attributeCount(); ++i) {
                const QVariant value = doc->value(doc->entity().attributeAt(i).name());
                if (value.typeId() == QMetaType::QString)
                    payload += value.toString().size() * 2;
                else if (value.typeId() == QMetaType::QByteArray)
                    payload += value.toByteArray().size();
            }
        }
        state.counters["values_payload_per_doc_KiB"] =
            static_cast<double>(payload) / 1024.0 / std::max<qint64>(1, documents);
        state.counters["content_per_doc_KiB"] =
            static_cast<double>(text) / 1024.0 / std::max<qint64>(1, fixture.imported);
        state.counters["metadata_per_doc_KiB"] =
            static_cast<double>(tokens) / 1024.0 / std::max<qint64>(1, fixture.imported);
        // What the batch's undo group holds of it: the C heap in use given back when it is cleared.
        if (auto* undo = dynamic_cast<QYUndoManager*>(fixture.library->moc()->undoManager())) {
            const double before = bench::heapBytes();
            undo->removeAllActions();
            state.counters["undo_holds_per_doc_KiB"] =
                (before - bench::heapBytes()) / 1024.0 / std::max<qint64>(1, fixture.imported);
        }
        // What the open library gives back when it closes, beside what the heap grew by from the
        // 100th document on: the growth is held by the library (its records and their
        // bookkeeping) when the one is not smaller than the other.
        const double open = bench::heapBytes();
        fixture.library->close();
        fixture.library.reset();
        state.counters["closing_frees_per_doc_KiB"] =
            (open - bench::heapBytes()) / 1024.0 / std::max<qint64>(1, fixture.imported);
    }
}
BENCHMARK(BM_ImportMemory)
    ->Args({1000, 1})
    ->Args({3000, 1})
    ->Args({1000, 2})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The threads the process has now (from /proc/self/status).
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

// The sample files once each through the program's import steps, widened, into a fresh library,
// beside their floor: pdftotext and pdfdetach on the same PDFs as separate processes, 15 at a time
// (the XML files have no floor of their own: the tools read PDFs only). Measured in turn.
void BM_SampleImportAgainstFloor(benchmark::State& state)
{
    const int count = static_cast<int>(mixedSamples().size());
    double import = 0;
    double floor = 0;
    double stepsAtOnce = 0;
    qint64 done = 0;
    ProcessorUse use;
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<Fixture>(count, 3);
        QTemporaryDir attachments;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        use.begin();
        fixture->importAll(true);
        use.end();
        import += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        done += fixture->imported;
        stepsAtOnce += fixture->stepsAtOnce;
        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<QProcess>> running;
        int next = 0;
        const auto launch = [&](const QString& program, const QStringList& arguments) {
            auto process = std::make_unique<QProcess>();
            process->setStandardOutputFile(QProcess::nullDevice());
            process->start(program, arguments);
            running.push_back(std::move(process));
        };
        QStringList jobs;
        for (const SampleFile& sample : mixedSamples())
            if (sample.extension == u"pdf")
                jobs << sample.path;
        while (next < jobs.size() * 2 || !running.empty()) {
            while (running.size() < 15 && next < jobs.size() * 2) {
                const QString& path = jobs[next / 2];
                if (next % 2 == 0)
                    launch(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
                else
                    launch(QStringLiteral("pdfdetach"),
                           {QStringLiteral("-saveall"), QStringLiteral("-o"), attachments.path(), path});
                ++next;
            }
            running.front()->waitForFinished(-1);
            running.erase(running.begin());
        }
        floor += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    use.report(state, done);
    perDocument(state, done);
    state.counters["import_ms"] = import / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor / static_cast<double>(state.iterations());
    state.counters["import_over_floor"] = floor > 0 ? import / floor : 0;
    // Beside processors_busy: steps that run but use less than a processor each wait (for the
    // main thread's saves, for a processor on a loaded machine).
    state.counters["steps_at_once"] = stepsAtOnce / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SampleImportAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The soak: `count` mixed sample files through the program's import steps, widened, three times,
// each time into a fresh copy of the library "PAPYRANT_BENCH_LIBRARY" names (50,000 documents,
// made by `bench_window --prepare library <folder>`), or into a new library when none is named.
// Reports the documents imported and failed, the process's threads (the most seen while the
// imports ran and the number at the end, beside the sizes of the pools that bound them) and its
// resident size at the end. 2,000 files is the short version of the 20,000.
void BM_SoakMixedImport(benchmark::State& state)
{
    const QString existing = qEnvironmentVariable("PAPYRANT_BENCH_LIBRARY");
    const int count = static_cast<int>(state.range(0));
    int mostThreads = 0;
    qint64 imported = 0;
    qint64 failed = 0;
    int queueWidth = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Fixture fixture(count, 3, existing);
            fixture.importAll(true, [&](qint64) { mostThreads = std::max(mostThreads, threadCount()); });
            queueWidth = std::max(queueWidth, fixture.shell->module->importQueue()->maxConcurrentOperationCount());
            imported += fixture.imported;
            failed += count - fixture.imported;
            std::fprintf(stderr, "round %d: %lld imported, %d threads at most\n", round + 1,
                         static_cast<long long>(fixture.imported), mostThreads);
        }
    }
    state.counters["imported"] = static_cast<double>(imported);
    state.counters["not_imported"] = static_cast<double>(failed);
    state.counters["threads_most"] = mostThreads;
    state.counters["threads_at_end"] = threadCount();
    state.counters["rss_at_end_MiB"] = bench::residentBytes() / 1048576.0;
    state.counters["import_queue_width"] = queueWidth;
    state.counters["script_engines"] = ScriptEnginePool::shared().enginesMade();
    state.counters["script_engine_pool"] = ScriptEnginePool::shared().size();
}
BENCHMARK(BM_SoakMixedImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
