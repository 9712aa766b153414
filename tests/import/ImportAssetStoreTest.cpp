#include "import/ImportAssetStore.h"

#include "foundation/ProgressSource.h"

#include "library/LibraryFixture.h"
#include "support/MainLoop.h"
#include "support/ManualClock.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ImportAssetStoreTest : public librarytest::LibraryFixture
{
protected:
    // The asset files of the package, by path.
    QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(library->filesFolderPath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    ImportAssetStore::Request request(const QByteArray& marker) const
    {
        ImportAssetStore::Request r;
        r.fileName = QStringLiteral("scan.jpg");
        r.pdf = librarytest::pdfBytes(marker);
        r.original = QByteArray("\xff\xd8\xff") + marker;
        r.originalMime = QStringLiteral("image/jpeg");
        return r;
    }

    QYTabrinoLibraryPtr library;
};

// The library takes both files on the main thread while the import's thread waits.
TEST_F(ImportAssetStoreTest, BothFilesAreStoredWhileTheImportWaits)
{
    library = open(computerA);
    ASSERT_TRUE(library);
    ImportAssetStore::Stored stored;
    ASSERT_TRUE(testsupport::runOnWorker([&] { stored = ImportAssetStore::store(library, request("both")); }, 20000));
    EXPECT_TRUE(stored.inTime);
    ASSERT_TRUE(stored.asset && stored.original);
    EXPECT_NE(*stored.asset, *stored.original);
    EXPECT_EQ(stored.newReferences, (QStringList{*stored.asset, *stored.original}));
    EXPECT_EQ(librarytest::readAll(*library->fileUrlForAssetUrl(*stored.original)), request("both").original);
    // Off the main thread only.
    EXPECT_FALSE(ImportAssetStore::store(library, request("main")).inTime);
    library->close();
}

// Files that arrive after the wait has ended are nobody's: they are removed again, and the import
// hears of none of them.
TEST_F(ImportAssetStoreTest, FilesThatComeTooLateAreRemovedAgain)
{
    library = open(computerA);
    ASSERT_TRUE(library);
    const QStringList before = storedFiles();
    ImportAssetStore::Stored stored;
    // The main loop does not turn while the worker waits: the library answers only afterwards.
    std::thread([&] { stored = ImportAssetStore::store(library, request("late"), 50ms); }).join();
    EXPECT_FALSE(stored.inTime);
    EXPECT_FALSE(stored.asset);
    EXPECT_TRUE(stored.newReferences.isEmpty());
    // The library answers in order: once a later store has its answer, the late one has had its
    // answer too, and what it stored is gone again.
    ImportAssetStore::Stored next;
    ASSERT_TRUE(testsupport::runOnWorker([&] { next = ImportAssetStore::store(library, request("next")); }, 20000));
    ASSERT_TRUE(next.inTime);
    QStringList expected = before;
    for (const QString& reference : next.newReferences)
        expected << *library->fileUrlForAssetUrl(reference);
    expected.sort();
    EXPECT_EQ(storedFiles(), expected);
    library->close();
}

// A busy machine: each step of the store (taken on the main thread, each file written) comes
// nearly at the limit, so the whole store takes several times the limit. It is in time: the
// library's asset store never stood still for the limit.
TEST_F(ImportAssetStoreTest, AStoreThatKeepsMovingIsWaitedForHoweverLongItTakesInAll)
{
    library = open(computerA);
    ASSERT_TRUE(library);
    auto clock = std::make_shared<testsupport::ManualClock>();
    ImportAssetStore::Stored stored;
    std::atomic<bool> finished{false};
    // Only this store's steps move the clock, not what the opening counted before.
    quint64 seen = library->assetStoreProgress().moves();
    std::thread worker([&] {
        stored = ImportAssetStore::store(library, request("slow"), 10s, clock);
        finished = true;
    });
    const bool ended = testsupport::pumpUntil([&] {
        if (const quint64 moves = library->assetStoreProgress().moves(); moves != seen) {
            seen = moves;
            // Less than half the limit a step: the wait may hear of a step only after the next.
            clock->advance(4s);
        }
        return finished.load();
    });
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(stored.inTime);
    EXPECT_TRUE(stored.asset && stored.original);
    EXPECT_GT(clock->now(), 10s) << "the store took no longer in all than the limit";
    library->close();
}

} // namespace
