// Reading typed amounts and dates through the cached expressions, beside compiling the expression
// for every value, which is what the cache saves the transformers from.
#include "foundation/QYAmountTransformer.h"
#include "foundation/QYRegex.h"
#include "foundation/QYShortDateTransformer.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// Builds 1000 texts once and shares them between the benchmarks. The middle group is padded to
// three digits, the last is not: i = 123 gives "EUR 34.123,23", i = 5 gives "EUR 6.005,5".
const QStringList& typedAmounts()
{
    static const QStringList texts = [] {
        QStringList out;
        for (int i = 0; i < 1000; ++i)
            out.append(
                QStringLiteral("EUR %1.%2,%3").arg(i % 90 + 1).arg(i % 1000, 3, 10, QLatin1Char('0')).arg(i % 100));
        return out;
    }();
    return texts;
}

// An optional sign, then a run of digits, apostrophes, commas and dots. In "EUR 34.123,23" it
// skips the letters and the space and matches "34.123,23" as one piece.
const QString kAmountPattern = QStringLiteral(R"([\+\-]?[\d\'\,\.]+)");

void BM_DecimalReaderCached(benchmark::State& state)
{
    const QYAmountTransformer transformer;
    for (auto _ : state)
        for (const QString& text : typedAmounts())
            benchmark::DoNotOptimize(transformer.reverseTransformedValue(text));
    // Counts texts, not passes, so the reported rate is per amount read.
    state.SetItemsProcessed(state.iterations() * typedAmounts().size());
}
BENCHMARK(BM_DecimalReaderCached);

// Argument 0: a new expression for every value; 1: the cached one.
void BM_AmountPattern(benchmark::State& state)
{
    // Only this flag differs between the two runs; pattern, options and texts are the same, so the
    // gap between them is the cost of not using the cache.
    const bool cache = state.range(0) != 0;
    for (auto _ : state)
        for (const QString& text : typedAmounts())
            benchmark::DoNotOptimize(QYRegex::regexWithPattern(kAmountPattern, QYRegex::kDefaultOptions, cache)
                                         ->allStringMatchesinString(text));
    state.SetItemsProcessed(state.iterations() * typedAmounts().size());
}
BENCHMARK(BM_AmountPattern)->Arg(0)->Arg(1);

void BM_ShortDateReader(benchmark::State& state)
{
    const QStringList texts{QStringLiteral("3.4.2025"), QStringLiteral("15"), QStringLiteral("20.3"),
                            QStringLiteral("3/4/25")};
    // A fixed moment instead of the current time, so the input is the same on whatever day the
    // benchmark runs.
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 0));
    for (auto _ : state)
        for (const QString& text : texts)
            benchmark::DoNotOptimize(QYShortDateTransformer::readDate(text, now, false));
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_ShortDateReader);

} // namespace

BENCHMARK_MAIN();
