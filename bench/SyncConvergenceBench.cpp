// The convergence test of three computers at ten times its everyday size (or at
// PAPYRANT_SYNC_CONVERGENCE_SCALE): each variant runs once as its own process, and its wall time is
// the measurement. A variant that fails is reported as an error; one that skips for a known fault
// it found is labelled so.
#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>

#include <string>

namespace {

void runVariant(benchmark::State& state, const char* filter)
{
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("PAPYRANT_SYNC_CONVERGENCE_SCALE")))
            env.insert(QStringLiteral("PAPYRANT_SYNC_CONVERGENCE_SCALE"), QStringLiteral("10"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(SYNC_CONVERGENCE_TEST_PATH),
                      {QStringLiteral("--gtest_filter=SyncConvergenceTest.") + QString::fromLatin1(filter)});
        const bool finished = process.waitForFinished(-1);
        const QByteArray output = process.readAllStandardOutput();
        if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError((std::string("the test failed:\n") + output.toStdString()).c_str());
            return;
        }
        // The run is complete when the test skips for a known fault it found; the time still counts.
        state.SetLabel(output.contains("[  SKIPPED ]") ? "skipped: known fault" : "converged");
    }
}

void BM_SharedFolderWithKilledComputer(benchmark::State& state)
{
    runVariant(state, "SharedFolderWithKilledComputerConverges");
}
BENCHMARK(BM_SharedFolderWithKilledComputer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_CopiesCarriedLateAndCutShort(benchmark::State& state)
{
    runVariant(state, "CopiesCarriedLateAndCutShortConverge");
}
BENCHMARK(BM_CopiesCarriedLateAndCutShort)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
