// An export off the main thread: written beside its target and moved into place only when complete.
#include "export/ExportRun.h"
#include "export/ExportColumns.h"

#include "model/ModelFixture.h"

#include "store/ManagedObjectContext.h"

#include "support/Gate.h"
#include "support/MainLoop.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

class ExportRunTest : public modeltest::ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        for (int i = 0; i < 40; ++i) {
            DocumentSchema* d = newDocument();
            d->setValue(QStringLiteral("title"), QStringLiteral("Doc %1").arg(i));
            d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("10")));
            uids << d->uid();
        }
        ASSERT_TRUE(moc->save().ok());
        chosen.csv = chosen.json = chosen.pdf = true;
        chosen.columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
        ASSERT_TRUE(out.isValid());
        // What stood at the target before.
        target = out.filePath(QStringLiteral("Export"));
        ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/earlier")));
    }

    std::shared_ptr<ExportRun> start(ExportRun::Reports reports)
    {
        reports.finished = [this](const ExportResult& r) {
            ++ends;
            result = r;
        };
        return ExportRun::start(moc, uids, chosen, target, std::move(reports));
    }

    // An export whose worker waits after step `step` until the gate opens.
    struct Held
    {
        testsupport::Gate gate;
        std::atomic<bool> reached{false};
    };
    std::shared_ptr<ExportRun> startHeldAt(int step, Held& held)
    {
        ExportRun::Reports reports;
        reports.stepDone = [&held, step](int done, int) {
            if (done == step) {
                held.reached = true;
                held.gate.wait();
            }
        };
        auto run = start(std::move(reports));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return held.reached.load(); }));
        return run;
    }

    QStringList entries() const
    {
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static QStringList trashed()
    {
        return QDir(testsupport::TestFolders::trashFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QStringList uids;
    ExportOptions chosen;
    QTemporaryDir out;
    QString target;
    ExportResult result;
    int ends = 0;
};

TEST_F(ExportRunTest, ProgressReachesTheEndAndTheExportTakesThePlaceOfWhatStoodThere)
{
    const QStringList trashedBefore = trashed();
    int lastDone = 0;
    int lastTotal = -1;
    ExportRun::Reports reports;
    reports.progress = [&](int done, int total) {
        EXPECT_GE(done, lastDone) << "progress only grows";
        lastDone = done;
        lastTotal = total;
    };
    const auto run = start(std::move(reports));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }));
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(result.documents, 40);
    // CSV, JSON and one PDF a document.
    EXPECT_EQ(lastTotal, 42);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Export")}) << "no hidden sibling is left";
    const QDir written(target);
    EXPECT_TRUE(written.exists(QStringLiteral("Tabrino.csv")));
    EXPECT_TRUE(written.exists(QStringLiteral("Tabrino.json")));
    EXPECT_FALSE(written.exists(QStringLiteral("earlier")));
    EXPECT_EQ(trashed().size(), trashedBefore.size() + 1) << "what stood there went to the trash";
    testsupport::pumpFor(50);
    EXPECT_EQ(ends, 1);
}

TEST_F(ExportRunTest, ACancelMidwayLeavesNothingAndTheTargetAsItWas)
{
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "ZIP" : "folder");
        chosen.zip = zip;
        ends = 0;
        const QStringList trashedBefore = trashed();
        // The CSV and the JSON are written, and the first PDF.
        Held held;
        const auto run = startHeldAt(3, held);
        const QStringList midway = entries();
        EXPECT_EQ(midway.size(), zip ? 1 : 2) << "a folder is written beside its target, a ZIP's content elsewhere";
        run->cancel();
        held.gate.release();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return ends > 0; }));
        EXPECT_EQ(result.failure, ExportResult::Failure::Cancelled);
        EXPECT_TRUE(result.written.isEmpty());
        EXPECT_EQ(entries(), QStringList{QStringLiteral("Export")}) << "nothing half-written is left";
        EXPECT_TRUE(QDir(target).exists(QStringLiteral("earlier"))) << "the target was not touched";
        EXPECT_EQ(trashed(), trashedBefore);
        testsupport::pumpFor(50);
        EXPECT_EQ(ends, 1) << "the end is told once";
    }
}

TEST_F(ExportRunTest, CancelAndWaitReturnsOnceTheRunHasEndedAndItsEndWasTold)
{
    Held held;
    const auto run = startHeldAt(1, held);
    run->cancel();
    held.gate.release();
    run->cancelAndWait();
    EXPECT_TRUE(run->isFinished());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(result.failure, ExportResult::Failure::Cancelled);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Export")});
}

} // namespace
