// Reading PDFs: the words of every page of the sample invoices, and one page rendered at 300 dpi,
// each beside Poppler doing the same work on its own (open the bytes, take the words of each
// page; render the page). Run with --benchmark_enable_random_interleaving=true to compare.
#include "pdf/SmartPDFDocument.h"

#include <benchmark/benchmark.h>

#include <poppler/qt6/poppler-qt6.h>

#include <QDirIterator>
#include <QFile>

#include <vector>

namespace {

// The sample folder is read once, on the first call, and the bytes stay in memory for the whole
// run. Main makes that first call before any benchmark starts, so no disk reading falls into a
// measured loop. Files that cannot be opened are left out.
const std::vector<QByteArray>& samples()
{
    static const std::vector<QByteArray> files = [] {
        std::vector<QByteArray> out;
        QDirIterator it(QStringLiteral(PAPYRANT_PDF_SAMPLES), {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                out.push_back(file.readAll());
        }
        return out;
    }();
    return files;
}

// Handed to Poppler as its message handler; the empty body drops each message, so printing does
// not add to the measured time.
void silence(const QString&, const QVariant&)
{
}

void BM_WordsOfEveryPage(benchmark::State& state)
{
    int64_t words = 0;
    for (auto _ : state) {
        for (const QByteArray& bytes : samples()) {
            const auto document = SmartPDFDocument::fromData(bytes);
            for (const auto& page : document->smartPages())
                words += page->extractFoundWords().items->size();
        }
    }
    // The sum runs over all iterations, and kAvgIterations divides it by their number: 3 passes
    // over 500 words report 500. This makes the count comparable with the Poppler benchmark's,
    // however many iterations each ran.
    state.counters["words"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WordsOfEveryPage)->Unit(benchmark::kMillisecond);

void BM_WordsOfEveryPage_PopplerAlone(benchmark::State& state)
{
    Poppler::setDebugErrorFunction(silence, QVariant());
    int64_t words = 0;
    for (auto _ : state) {
        for (const QByteArray& bytes : samples()) {
            const auto document = Poppler::Document::loadFromData(bytes);
            for (int i = 0; i < document->numPages(); ++i)
                words += static_cast<int64_t>(document->page(i)->textList().size());
        }
    }
    state.counters["words"] = benchmark::Counter(static_cast<double>(words), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WordsOfEveryPage_PopplerAlone)->Unit(benchmark::kMillisecond);

void BM_RenderPageAt300Dpi(benchmark::State& state)
{
    // Opening the document and fetching the page stay outside the loop, so only rendering is
    // timed. Calling front() needs at least one sample, which main checks.
    const auto document = SmartPDFDocument::fromData(samples().front());
    const SmartPDFPage::Ptr page = document->page(0);
    for (auto _ : state) {
        auto image = page->renderImage(300);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderPageAt300Dpi)->Unit(benchmark::kMillisecond);

void BM_RenderPageAt300Dpi_PopplerAlone(benchmark::State& state)
{
    const auto document = Poppler::Document::loadFromData(samples().front());
    const auto page = document->page(0);
    for (auto _ : state) {
        // Both axes get 300 dpi. A PDF point is 1/72 inch, so a page 595 points wide becomes about
        // 2480 pixels wide.
        QImage image = page->renderToImage(300, 300);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RenderPageAt300Dpi_PopplerAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Ends with 1 before any benchmark runs, since the rendering ones take the first sample
    // without asking.
    if (samples().empty()) {
        std::fprintf(stderr, "no sample PDFs in %s\n", PAPYRANT_PDF_SAMPLES);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
