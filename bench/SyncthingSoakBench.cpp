// The Syncthing scenarios of the sync engine (tests/sync/SyncthingScenarioTest) as a soak: each
// scenario runs with many seeds and more edits, every run in its own test process. Reported per
// scenario: the runs, the computers, the changes the computers acknowledged, the acknowledged
// changes missing on the computers at the end (the goal is 0), the computers' disagreements, and the
// time from the end of the last edit until every computer's folder held the same files.
//
//   PAPYRANT_SYNCTHING_SOAK_RUNS  seeds per scenario (default 5)
//   PAPYRANT_SYNCTHING_SCALE      edits per computer, times the test's 40 (default 4)
//   PAPYRANT_SYNCTHING_SEED       the first seed (default 1); run n uses seed + n
#include "foundation/JsonReader.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads a positive integer from the environment. An unset variable, text that is not an integer,
// zero and negative values all give the fallback, so a first seed of 0 becomes 1.
int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Totals of one scenario, summed over the report lines of its runs. convergeMs gets one entry per
// usable report line and is sorted before the row is stored, which printTable relies on for its
// median and maximum.
struct Row
{
    std::string scenario;
    int runs = 0;
    int failedRuns = 0;
    int computers = 0;
    qint64 acknowledged = 0;
    qint64 lost = 0;
    qint64 differing = 0;
    std::vector<qint64> convergeMs;
};

// A function-local static keeps the rows alive between the benchmarks that append them and
// printTable, which reads them at the end.
std::vector<Row>& table()
{
    static std::vector<Row> rows;
    return rows;
}

void runScenario(benchmark::State& state, const char* test)
{
    const int runs = environmentNumber("PAPYRANT_SYNCTHING_SOAK_RUNS", 5);
    const int scale = environmentNumber("PAPYRANT_SYNCTHING_SCALE", 4);
    // Kept as qint64 so that adding the run number to a seed near the int limit cannot overflow.
    const qint64 firstSeed = environmentNumber("PAPYRANT_SYNCTHING_SEED", 1);
    Row row;
    row.scenario = test;
    for (auto _ : state) {
        // The directory and the report in it are deleted when this loop body ends, so the report
        // has to be read inside the loop. The runs share one report path, and the sums cover them
        // all provided that a run adds its line without replacing earlier ones.
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.jsonl"));
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // With the defaults, the five runs get the seeds 1 to 5. These inserts replace
            // inherited values in the child's environment.
            env.insert(QStringLiteral("PAPYRANT_SYNCTHING_SEED"), QString::number(firstSeed + run));
            env.insert(QStringLiteral("PAPYRANT_SYNCTHING_SCALE"), QString::number(scale));
            env.insert(QStringLiteral("PAPYRANT_SYNCTHING_REPORT"), report);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral(SYNCTHING_SCENARIO_TEST_PATH),
                          {QStringLiteral("--gtest_filter=SyncthingScenarioTest.") + QString::fromLatin1(test)});
            // -1 switches the timeout off, as a scaled-up scenario may take long; false then
            // covers a process that could not start.
            const bool finished = process.waitForFinished(-1);
            const QByteArray output = process.readAll();
            ++row.runs;
            // The exit code has meaning only after a normal exit, so a crash is tested for first.
            // A failed run does not stop the remaining seeds, and a report line it managed to
            // write still counts.
            if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                ++row.failedRuns;
                std::fprintf(stderr, "%s, seed %lld failed:\n%s\n", test, static_cast<long long>(firstSeed + run),
                             output.right(4000).constData());
            }
        }
        QFile lines(report);
        if (lines.open(QIODevice::ReadOnly))
            while (!lines.atEnd()) {
                // A blank line, or one that does not parse to an object, ends up as an empty map
                // and is skipped.
                const QVariantMap line = parseJson(lines.readLine().trimmed()).value_or(QVariant()).toMap();
                if (line.isEmpty())
                    continue;
                // Assigned, not added, unlike the sums below: the last report line decides the
                // number.
                row.computers = line.value(QStringLiteral("computers")).toInt();
                row.acknowledged += line.value(QStringLiteral("acknowledged")).toLongLong();
                row.lost += line.value(QStringLiteral("lost")).toLongLong();
                row.differing += line.value(QStringLiteral("differing")).toLongLong();
                row.convergeMs.push_back(line.value(QStringLiteral("convergeMs")).toLongLong());
            }
    }
    std::sort(row.convergeMs.begin(), row.convergeMs.end());
    state.counters["runs"] = row.runs;
    state.counters["failed_runs"] = row.failedRuns;
    state.counters["computers"] = row.computers;
    state.counters["acknowledged"] = double(row.acknowledged);
    state.counters["lost"] = double(row.lost);
    state.counters["differing"] = double(row.differing);
    if (!row.convergeMs.empty()) {
        // The upper middle value: index 2 for five times, and also index 2, the third, for four.
        state.counters["converge_ms_median"] = double(row.convergeMs[row.convergeMs.size() / 2]);
        state.counters["converge_ms_max"] = double(row.convergeMs.back());
    }
    if (row.lost > 0 || row.differing > 0 || row.failedRuns > 0)
        state.SkipWithError("acknowledged changes lost, computers differing or runs failed");
    // Stored after an error too, so a failing scenario still shows its numbers in the table.
    table().push_back(row);
}

void printTable()
{
    std::printf("\n| scenario | runs | computers | acknowledged changes | lost changes | differing values | "
                "time to converge after the last edit (median / max) |\n|---|---|---|---|---|---|---|\n");
    for (const Row& row : table()) {
        const qint64 median = row.convergeMs.empty() ? -1 : row.convergeMs[row.convergeMs.size() / 2];
        const qint64 worst = row.convergeMs.empty() ? -1 : row.convergeMs.back();
        // The temporary string with the failure count lives until the printf call ends, so its
        // c_str() stays valid. Five runs with two failures print as "5 (2 failed)".
        std::printf("| %s | %d%s | %d | %lld | %lld | %lld | %.1f s / %.1f s |\n", row.scenario.c_str(), row.runs,
                    row.failedRuns ? (" (" + std::to_string(row.failedRuns) + " failed)").c_str() : "", row.computers,
                    static_cast<long long>(row.acknowledged), static_cast<long long>(row.lost),
                    static_cast<long long>(row.differing), double(median) / 1000.0, double(worst) / 1000.0);
    }
}

// The name serves both as the benchmark's suffix and, as a string, as the gtest filter, so it must
// match a test of SyncthingScenarioTest exactly. One iteration is fixed because another would
// repeat the same seeds and add them to the same row. Real time is used since the work happens in
// child processes.
#define SOAK(name)                                                                                                     \
    void BM_##name(benchmark::State& state)                                                                            \
    {                                                                                                                  \
        runScenario(state, #name);                                                                                     \
    }                                                                                                                  \
    BENCHMARK(BM_##name)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

SOAK(TwoComputersEditAtOnce)
SOAK(DriverKilledInTheMiddleStartsAgain)
SOAK(ThirdComputerPausedDuringTheEditsJoinsLater)
SOAK(DocumentsWithAttachedFilesTravel)
SOAK(SyncthingsOwnFilesInsideThePackage)
SOAK(SyncthingStoppedDuringATransferStartsAgain)

} // namespace

// Written out in place of BENCHMARK_MAIN so that the table can be printed once the benchmarks have
// filled it.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
