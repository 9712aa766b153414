// The document detail's PDF side.
//
// FirstPage: from opening a sample invoice until its first page is drawn at screen scale with
// its found values (the feature script's answer for that page), against the PDF engine opening
// the same file and rendering that page alone at the same size. Both run interleaved in every
// iteration; script_s is the feature script's answer for that page alone. Goal: detail_s within
// 1.2 x of engine_render_s + script_s (both run one after the other on the cache's worker).
//
// Switch: showing one of two invoices after the other until the first page and its values are
// there, as when the selection moves between two documents.
//
// The machine may be shared with other work: compare only figures of one run.
#include "detail/PdfPageCache.h"
#include "detail/ScriptFoundSource.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <chrono>

namespace {

const QString kFirst = QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                                         "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");
const QString kSecond =
    QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_Reisekostenabrechnung.pdf");
constexpr double kScale = 1.5;

double seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Shows the document and turns the main loop until its first page and found values are there.
void showFirstPage(PdfPageCache& cache, const QString& path)
{
    cache.setDocument(SmartPDFDocument::fromFile(path));
    while (cache.image(0, kScale).isNull() || !cache.overlays(0))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_FirstPage(benchmark::State& state)
{
    const PdfPageCache::FoundSource source = ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    double detail = 0;
    double engine = 0;
    double script = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            PdfPageCache cache(source);
            showFirstPage(cache, kFirst);
        }
        detail += seconds(timer);
        state.SetIterationTime(seconds(timer));

        timer.restart();
        const SmartPDFDocument::Ptr document = SmartPDFDocument::fromFile(kFirst);
        const QSizeF size = document->page(0)->drawnSize() * kScale;
        auto image = document->page(0)->renderBitmap(qRound(size.width()), qRound(size.height()));
        benchmark::DoNotOptimize(image.ok());
        engine += seconds(timer);

        timer.restart();
        benchmark::DoNotOptimize(source(document->page(0)));
        script += seconds(timer);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["detail_s"] = detail / n;
    state.counters["engine_render_s"] = engine / n;
    state.counters["script_s"] = script / n;
}
BENCHMARK(BM_FirstPage)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Switch(benchmark::State& state)
{
    PdfPageCache cache(ScriptFoundSource::make(QStringLiteral(PAPYRANT_SCRIPTS_DIR)));
    showFirstPage(cache, kSecond); // the script context is made once, as in the running program
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        showFirstPage(cache, first ? kFirst : kSecond);
        state.SetIterationTime(seconds(timer));
        first = !first;
    }
}
BENCHMARK(BM_Switch)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
