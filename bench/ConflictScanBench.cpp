// The conflict-copy look at the start of every read pass, in a package of 22,000 files (four
// clients' transaction logs and their assets): walking the whole package, as every pass did,
// against the pass that looks only where the file watcher reported a change (one folder of 1,000
// transaction files) and at the package's and "transactions"' own entries, and the pass of an idle
// library that looks only at those two.
#include "sync/SyncConflictCopies.h"
#include "sync/SyncConflictScan.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kClients = 4;
constexpr int kTransactionsPerClient = 3000;
constexpr int kAssetsPerClient = 2500;

QString clientId(int n)
{
    return QString(26, QChar(u'a' + n));
}

// Created once; folders of at most 1000 files, as the distributed paths lay them out.
const QString& package()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString root = dir.path() + QStringLiteral("/Library.papyrant");
        for (int c = 0; c < kClients; ++c) {
            for (const auto& [kind, count] : {std::pair{QStringLiteral("transactions"), kTransactionsPerClient},
                                              std::pair{QStringLiteral("assets"), kAssetsPerClient}}) {
                for (int i = 0; i < count; ++i) {
                    const QString folder = root + QLatin1Char('/') + kind + QLatin1Char('/') + clientId(c)
                                           + QStringLiteral("/%1").arg(i < 1000 ? 1 : 2)
                                           + (i < 1000 ? QString() : QStringLiteral("/%1").arg(i / 1000));
                    if (i % 1000 == 0)
                        QDir().mkpath(folder);
                    QFile file(folder + QStringLiteral("/%1.dat").arg(i % 1000));
                    if (file.open(QIODevice::WriteOnly))
                        file.write("x");
                }
            }
        }
        QFile info(root + QStringLiteral("/info.json"));
        if (info.open(QIODevice::WriteOnly))
            info.write("{}");
        return root;
    }();
    return path;
}

void BM_WholePackagePass(benchmark::State& state)
{
    const QString root = package();
    for (auto _ : state)
        benchmark::DoNotOptimize(resolveConflictsAt(root));
}
BENCHMARK(BM_WholePackagePass)->Unit(benchmark::kMillisecond);

void BM_ChangedFolderPass(benchmark::State& state)
{
    const QString root = package();
    SyncConflictScan scan(root, *FileSystem::local());
    scan.resolve(); // the opening's whole-package look
    const QString changed = root + QStringLiteral("/transactions/") + clientId(1) + QStringLiteral("/2/2");
    for (auto _ : state) {
        scan.noteChanged(changed);
        benchmark::DoNotOptimize(scan.resolve());
    }
}
BENCHMARK(BM_ChangedFolderPass)->Unit(benchmark::kMillisecond);

// The interval pass of an idle library: nothing reported, nothing new in the listings.
void BM_QuietPass(benchmark::State& state)
{
    const QString root = package();
    SyncConflictScan scan(root, *FileSystem::local());
    scan.resolve();
    for (auto _ : state)
        benchmark::DoNotOptimize(scan.resolve());
}
BENCHMARK(BM_QuietPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
