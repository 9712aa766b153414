/*
 * Tests a cache that tells whether some file content is already held by a document. Content is
 * identified by its size and SHA-256 checksum, taken from bytes, from a file or from an asset URL.
 * A lookup that finds nothing reserves the key at once, so the next lookup of that content is a
 * hit; the reservation ends when it is released or a document takes the key over. Lookups
 * therefore change the cache, and the order of the checks in these tests matters.
 */
#include "library/DuplicateCache.h"

#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using Key = DuplicateCache::AssetKey;

// Builds the asset URL that a document holding these bytes would have. Size and checksum come from
// the bytes; the name has no influence on the key.
QString assetUrl(const QByteArray& bytes, const QString& name = QStringLiteral("Bill.pdf"))
{
    const Key key = DuplicateCache::keyForData(bytes);
    return QStringLiteral("asset:///c1/7/%1?t=application%2Fpdf&s=%2&d=%3").arg(name).arg(key.size).arg(key.checksum);
}

class DuplicateCacheTest : public ::testing::Test
{
protected:
    // Writes the bytes to a file in the test's directory. The QFile is closed, and so flushed,
    // when the function returns, before the cache reads the file.
    QUrl file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir dir;
    DuplicateCache cache;
};

TEST(DuplicateCacheKeyTest, ChecksumIsUnpaddedBase64UrlOfSha256)
{
    const Key key = DuplicateCache::keyForData("abc");
    EXPECT_EQ(key.size, 3);
    // 32 bytes are 256 bits, which take 43 characters of 6 bits; padding would make it 44. The '-'
    // and '_' belong to the URL alphabet of Base64.
    EXPECT_EQ(key.checksum, QStringLiteral("ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0"));
    EXPECT_EQ(key.checksum.size(), 43);
}

TEST(DuplicateCacheKeyTest, KeysFromAssetUrls)
{
    const QString d = DuplicateCache::keyForData("abc").checksum;
    struct Case
    {
        QString url;
        // Empty when the URL cannot be read as a key. The path needs two parts, with the second a
        // number; the file name after them is optional.
        std::optional<Key> key;
    } cases[] = {
        {QStringLiteral("asset:///c1/7/Bill%20A.pdf?t=application%2Fpdf&s=3&d=") + d, Key{3, d}},
        {QStringLiteral("asset:///c1/7?s=3&d=") + d, Key{3, d}},
        {QStringLiteral("asset:///c1/7/x?t=a&d=") + d, std::nullopt},   // no size
        {QStringLiteral("asset:///c1/7/x?t=a&s=3"), Key{3, QString()}}, // no checksum: an invalid key
        {QStringLiteral("asset:///c1/7/x?s=three&d=") + d, std::nullopt},
        {QStringLiteral("asset:///c1/seven/x?s=3&d=") + d, std::nullopt}, // index not a number
        {QStringLiteral("asset:///c1?s=3&d=") + d, std::nullopt},         // too few path parts
        {QStringLiteral("file:///c1/7/x?s=3&d=") + d, std::nullopt},
        {QStringLiteral("not a url at all"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicateCache::keyFromAssetUrl(c.url), c.key) << c.url.toStdString();
}

TEST_F(DuplicateCacheTest, SecondLookupOfTheSameContentFindsTheFirst)
{
    // A miss, which also reserves the content for the lookups that follow.
    EXPECT_FALSE(cache.findDuplicate(file(QStringLiteral("a.pdf"), "same bytes")).has_value());
    // The same bytes, as data or as another file, give the same key.
    const auto asData = cache.findDuplicate(QByteArrayView("same bytes"));
    const auto asFile = cache.findDuplicate(file(QStringLiteral("b.pdf"), "same bytes"));
    ASSERT_TRUE(asData.has_value());
    // A reservation answers with the same value each time, whichever way the content is handed in.
    EXPECT_EQ(asData, asFile);

    // Empty files are content too.
    EXPECT_FALSE(cache.findDuplicate(file(QStringLiteral("e1"), "")).has_value());
    // A lookup accepts size 0, whereas setDuplicate() turns down an asset URL with s=0.
    EXPECT_TRUE(cache.findDuplicate(file(QStringLiteral("e2"), "")).has_value());
}

TEST_F(DuplicateCacheTest, UnreadableFileCountsAsNewAndReservesNothing)
{
    testsupport::LogCapture log;
    // Filled beforehand to show that a failed lookup clears it, so no caller releases a key it
    // never reserved.
    std::optional<Key> reserved = Key{1, QStringLiteral("stale")};
    EXPECT_FALSE(
        cache.findDuplicate(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.pdf"))), &reserved).has_value());
    // A directory exists but cannot be read as a file, and is treated like the missing one.
    EXPECT_FALSE(cache.findDuplicate(QUrl::fromLocalFile(dir.path())).has_value());
    EXPECT_FALSE(reserved.has_value());
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(log.count(QStringLiteral("findDuplicate error "), MuraLog::Warning), 2);
}

TEST_F(DuplicateCacheTest, ReleasedReservationMakesTheContentNewAgain)
{
    std::optional<Key> reserved;
    EXPECT_FALSE(cache.findDuplicate(QByteArrayView("failed import"), &reserved).has_value());
    ASSERT_TRUE(reserved.has_value());
    // Meant for an import that failed: without this, the content would go on counting as a
    // duplicate.
    cache.releaseReservation(*reserved);
    EXPECT_FALSE(cache.findDuplicate(QByteArrayView("failed import"), &reserved).has_value());

    // Once a document holds the content, releasing the old reservation does not drop it.
    cache.setDuplicate(assetUrl("failed import"), QStringLiteral("doc1"));
    cache.releaseReservation(*reserved);
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("failed import")), QStringLiteral("doc1"));
}

TEST_F(DuplicateCacheTest, InvalidAssetUrlsAreNeverStored)
{
    testsupport::LogCapture log;
    const QString zeroSize = QStringLiteral("asset:///c1/7/x?s=0&d=abc");
    const QString emptyChecksum = QStringLiteral("asset:///c1/7/x?s=5&d=");
    cache.setDuplicate(zeroSize, QStringLiteral("doc1"));
    cache.setDuplicate(emptyChecksum, QStringLiteral("doc1"));
    cache.setDuplicate(QStringLiteral("asset:///c1/7/x?s=5"), QStringLiteral("doc1"));
    cache.setDuplicate(QString(), QStringLiteral("doc1"));
    cache.replaceDuplicate(QString(), zeroSize, QStringLiteral("doc1"));
    cache.duplicatesFillCache({{QStringLiteral("doc1"), zeroSize, QString()}});
    EXPECT_EQ(cache.count(), 0);
    // Three calls above pass this URL but only two log this text, so the warnings do not count the
    // refusals.
    EXPECT_EQ(log.count(QStringLiteral("setDuplicate: Invalid asset info for ") + zeroSize, MuraLog::Warning), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("setDuplicate: Invalid asset info for ") + emptyChecksum));
}

TEST_F(DuplicateCacheTest, ReplacingAFileMovesTheDocument)
{
    cache.setDuplicate(assetUrl("old pdf"), QStringLiteral("docA"));
    // Removes the old key and enters the new one for the same document.
    cache.replaceDuplicate(assetUrl("old pdf"), assetUrl("new pdf"), QStringLiteral("docA"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("new pdf")), QStringLiteral("docA"));
    EXPECT_FALSE(cache.findDuplicate(QByteArrayView("old pdf")).has_value()); // gone, so reserved now

    // Same size and checksum under another name: nothing changes.
    cache.setDuplicate(assetUrl("kept"), QStringLiteral("docB"));
    // The key is unchanged, so the call does nothing at all: even the different uid, docC, is not
    // written.
    cache.replaceDuplicate(assetUrl("kept"), assetUrl("kept", QStringLiteral("Renamed.pdf")), QStringLiteral("docC"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("kept")), QStringLiteral("docB"));

    // Same checksum, other size: the uid moves to the new key.
    const Key key = DuplicateCache::keyForData("kept");
    // Size and checksum both belong to the key, so 5 bytes instead of 4 make another entry
    // although the checksum is the same.
    const QString bigger = QStringLiteral("asset:///c1/8/x?s=%1&d=%2").arg(key.size + 1).arg(key.checksum);
    cache.replaceDuplicate(assetUrl("kept"), bigger, QStringLiteral("docB"));
    EXPECT_EQ(cache.lookupOrReserve(Key{key.size + 1, key.checksum}), QStringLiteral("docB"));
    // The old key is gone; this lookup reserves it afresh.
    EXPECT_FALSE(cache.lookupOrReserve(key).has_value());
}

TEST_F(DuplicateCacheTest, ReplacingOneDocumentsFileKeepsAnotherDocumentWithThatContent)
{
    cache.setDuplicate(assetUrl("shared"), QStringLiteral("docA"));
    cache.setDuplicate(assetUrl("shared"), QStringLiteral("docB")); // last write wins
    // The old key is removed only if it still belongs to the uid given. Here docB holds it by now,
    // so docA's change must leave it alone.
    cache.replaceDuplicate(assetUrl("shared"), assetUrl("A's new pdf"), QStringLiteral("docA"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("shared")), QStringLiteral("docB"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("A's new pdf")), QStringLiteral("docA"));
}

TEST_F(DuplicateCacheTest, DeletingAndRestoringADocument)
{
    cache.setDuplicate(assetUrl("pdf"), QStringLiteral("docA"));
    cache.setDuplicate(assetUrl("original", QStringLiteral("Bill.png")), QStringLiteral("docA"));
    cache.setDuplicate(assetUrl("other"), QStringLiteral("docB"));
    EXPECT_FALSE(cache.findDuplicate(QByteArrayView("reserved")).has_value());
    // One document may own several keys: two for docA, one for docB, and the reservation.
    ASSERT_EQ(cache.count(), 4);

    // Removal goes by uid and takes both of docA's keys, 4 - 2 = 2.
    cache.removeDuplicates(QStringLiteral("docA"));
    EXPECT_EQ(cache.count(), 2); // docB and the reservation stay

    // Restoring needs no call of its own; the keys are simply set again.
    cache.setDuplicate(assetUrl("pdf"), QStringLiteral("docA"));
    cache.setDuplicate(assetUrl("original", QStringLiteral("Bill.png")), QStringLiteral("docA"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("original")), QStringLiteral("docA"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("pdf")), QStringLiteral("docA"));

    // Unlike removeDuplicates(), this takes the reservations as well.
    cache.removeAll();
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(DuplicateCacheTest, FillAddsBothFilesOfEveryDocument)
{
    testsupport::LogCapture log;
    // Entered before the fill to show that filling adds to the cache and does not empty it.
    cache.setDuplicate(assetUrl("before"), QStringLiteral("doc0"));
    cache.duplicatesFillCache({
        {QStringLiteral("doc1"), assetUrl("pdf1"), assetUrl("orig1")},
        {QStringLiteral("doc2"), assetUrl("pdf2"), QString()},
        {QString(), assetUrl("pdf3"), QString()},
    });
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("orig1")), QStringLiteral("doc1"));
    EXPECT_EQ(cache.findDuplicate(QByteArrayView("before")), QStringLiteral("doc0"));
    // The document without a uid still blocks its content, under a random uid of 26 characters.
    const auto withoutUid = cache.findDuplicate(QByteArrayView("pdf3"));
    ASSERT_TRUE(withoutUid.has_value());
    EXPECT_EQ(withoutUid->size(), 26);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Document without UID found, still adding with random UID"), MuraLog::Warning));
    // The number is the size of the whole cache: the earlier entry, two files of doc1 and one each
    // of the other two. Absent originals add nothing.
    EXPECT_TRUE(log.contains(QStringLiteral("Duplicates cache filled with 5 items"), MuraLog::Info));
}

TEST_F(DuplicateCacheTest, ConcurrentLookupsOfOneContentFindItNewExactlyOnce)
{
    constexpr int kThreads = 16;
    std::atomic<int> misses = 0;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Holds each thread until all 16 are running, so that their lookups really compete.
            start.arrive_and_wait();
            // 16 threads look up the same 50 contents, 800 lookups in all, of which 50 may miss.
            // That holds only if looking up and reserving are one indivisible step; otherwise two
            // threads could both find the same content new.
            for (int round = 0; round < 50; ++round)
                if (!cache.findDuplicate(QByteArray("content ") + QByteArray::number(round)))
                    ++misses;
        });
    // The threads use local variables by reference, so they must end before the total is read and
    // the function returns.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(misses.load(), 50);
}

} // namespace
