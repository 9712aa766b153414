// Converting an old library of 10,000 documents (each with a stored file, a category, a sender,
// two tags and a tax line) into a new package, and one of 50,000 (its peak memory beside the
// smaller one's shows what each further document costs), beside what the user waits for next: the first
// opening's rebuild of the store from that package, the same records. Both run in the same
// program run; the inputs (the old library, and the converted package the rebuild reads) are made
// by a separate run of this program.
#include "BenchSupport.h"
#include "StoreRebuild.h"

#include "OldLibraryMaker.h"

#include "library/OldLibraryMigration.h"

#include "sync/SyncDeviceId.h"

#include "model/SyncServices.h"

#include "foundation/Decimal.h"
#include "foundation/MuraLogger.h"
#include "foundation/ScopedService.h"

#include <benchmark/benchmark.h>

#include <QDir>

namespace {

constexpr int kDocuments = 10000;

QString oldLibrary(int count)
{
    return bench::preparedInput(QStringLiteral("old-%1").arg(count)) + QStringLiteral("/Old.papyrant");
}

QString convertedLibrary(int count)
{
    return bench::preparedInput(QStringLiteral("new-%1").arg(count)) + QStringLiteral("/New.papyrant");
}

bool prepare(const QString& what, const QString& folder)
{
    const int count = what.section(u'-', 1).toInt();
    if (what.startsWith(u"old-"))
        return OldLibraryMaker::makeLarge(folder + QStringLiteral("/Old.papyrant"), count);
    if (what.startsWith(u"new-")) {
        const QString old = folder + QStringLiteral("/Old.papyrant");
        return OldLibraryMaker::makeLarge(old, count)
               && OldLibraryMigration(old, folder + QStringLiteral("/New.papyrant")).migrateLibraryToNG().ok();
    }
    return false;
}

void BM_MigrateOldLibrary(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString old = oldLibrary(count);
    bench::resetPeakMemory();
    const double resident = bench::residentBytes();
    for (auto _ : state) {
        QTemporaryDir target;
        const QString package = target.filePath(QStringLiteral("New.papyrant"));
        const auto start = bench::Clock::now();
        const auto migrated = OldLibraryMigration(old, package).migrateLibraryToNG();
        state.SetIterationTime(bench::secondsSince(start));
        if (!migrated || migrated->changes < count) {
            state.SkipWithError("the conversion did not give every record");
            break;
        }
    }
    bench::reportPeakMemory(state, resident);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RebuildConvertedLibrary(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString package = convertedLibrary(count);
    bench::resetPeakMemory();
    const double resident = bench::residentBytes();
    for (auto _ : state) {
        const double seconds = bench::timedRebuild(package, count);
        if (seconds < 0) {
            state.SkipWithError("the rebuild did not give every record");
            break;
        }
        state.SetIterationTime(seconds);
    }
    bench::reportPeakMemory(state, resident);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_MigrateOldLibrary)
    ->Arg(kDocuments)
    ->Arg(5 * kDocuments)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RebuildConvertedLibrary)->Arg(kDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-bench"));
    Decimal::registerMetaType();
    ScopedService<SyncServices> services(makeSyncServices());
    if (int code = 0; bench::isPrepareRun(argc, argv, prepare, &code))
        return code;
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
