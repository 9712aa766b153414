// The analysis of an imported PDF (the PDF engine's extraction of the first pages' words and the
// whole text, then the feature script through a fresh script host, as the import runs it) beside
// the extraction alone of the same pages. Both go over every pdf-text sample invoice per iteration.
#include "import/PdfFoundSource.h"
#include "import/script/JavascriptFeaturesAPI.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

namespace {

const QList<QByteArray>& samples()
{
    static const QList<QByteArray> files = [] {
        QList<QByteArray> out;
        QDirIterator it(QStringLiteral(PAPYRANT_ANALYSIS_SAMPLES), {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        for (const QString& path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                out << file.readAll();
        }
        return out;
    }();
    return files;
}

void BM_ExtractionOnly(benchmark::State& state)
{
    PdfFoundSource source;
    for (auto _ : state)
        for (const QByteArray& pdf : samples())
            benchmark::DoNotOptimize(source.extract(pdf, JavascriptFeaturesAPI::kImportPageCount));
    state.SetItemsProcessed(state.iterations() * samples().size());
}
BENCHMARK(BM_ExtractionOnly)->Unit(benchmark::kMillisecond);

void BM_ExtractionAndScript(benchmark::State& state)
{
    PdfFoundSource source;
    int answered = 0;
    for (auto _ : state) {
        for (const QByteArray& pdf : samples()) {
            JavascriptFeaturesAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
            const auto answer = api.parseFeaturesForImport(pdf, nullptr, source);
            answered += answer ? 1 : 0;
            benchmark::DoNotOptimize(answer);
        }
    }
    state.SetItemsProcessed(state.iterations() * samples().size());
    state.counters["answered"] = benchmark::Counter(answered, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExtractionAndScript)->Unit(benchmark::kMillisecond);

// The script alone on extractions made beforehand, to see where the time goes.
void BM_ScriptOnly(benchmark::State& state)
{
    PdfFoundSource source;
    QList<QByteArray> extracted;
    for (const QByteArray& pdf : samples())
        if (const auto e = source.extract(pdf, JavascriptFeaturesAPI::kImportPageCount))
            extracted << e->json;
    for (auto _ : state) {
        for (const QByteArray& json : extracted) {
            JavascriptFeaturesAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
            benchmark::DoNotOptimize(api.parseFeatures(json, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * extracted.size());
}
BENCHMARK(BM_ScriptOnly)->Unit(benchmark::kMillisecond);

// A fresh host that evaluates the script and answers an empty document: the fixed cost of a run.
void BM_HostOnly(benchmark::State& state)
{
    for (auto _ : state) {
        JavascriptFeaturesAPI api(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        benchmark::DoNotOptimize(api.parseFeatures("{}", nullptr));
    }
}
BENCHMARK(BM_HostOnly)->Unit(benchmark::kMillisecond);

// Creating and releasing a host that evaluates the script, without a call.
void BM_HostCreation(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JavascriptFeaturesAPI(QStringLiteral(PAPYRANT_SCRIPTS_DIR)).context());
}
BENCHMARK(BM_HostCreation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
