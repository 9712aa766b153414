/*
 * Exercises the reading of old-format packages: a maker writes a package into a temporary folder,
 * setupTabrino1CoreDataStack opens its Database.sqlite, and readOldLibrary turns the open store
 * into plain values that the tests compare. The package has to be made before open() is called on
 * it. Failures come back as results holding a code and a message, so a result is tested before it
 * is dereferenced. Where a test digests the package folder before and after, it shows that opening
 * and reading leave nothing behind in it.
 */
#include "OldLibraryMaker.h"

#include "model/OldLibraryReader.h"
#include "model/PreviousGenerationStore.h"

#include "foundation/Decimal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

class PreviousGenerationStoreTest : public ::testing::Test
{
protected:
    QString package() const { return dir.filePath(QStringLiteral("Old.papyrant")); }
    QString storePath() const { return package() + QStringLiteral("/Database.sqlite"); }

    // Hands the result back unwrapped, so that a test can look at the store or at the error. The
    // caller owns the store through the unique_ptr and must keep the result alive while reading
    // from it.
    OldStoreResult<std::unique_ptr<PreviousGenerationStore>> open() const
    {
        return PreviousGenerationStore::setupTabrino1CoreDataStack(storePath(), ManagedObjectModel::sourceBundlePath());
    }

    // Runs make, open and read in one go. It uses EXPECT because the ASSERT macros return without
    // a value and cannot stand in a function that returns a library; a failed step therefore gives
    // an empty library, and the size checks in the calling tests stop them there.
    OldLibrary readSample()
    {
        EXPECT_TRUE(OldLibraryMaker::makeSample(package()));
        auto store = open();
        EXPECT_TRUE(store) << (store ? "" : store.error().message.toStdString());
        if (!store)
            return {};
        auto library = readOldLibrary(**store);
        EXPECT_TRUE(library);
        return library ? *library : OldLibrary{};
    }

    // The pointer leads into library.documents, so it holds only while the caller's library lives
    // unchanged. A document without a uid equals no given text and can be reached by index only.
    static const OldDocument* document(const OldLibrary& library, const QString& uid)
    {
        for (const OldDocument& d : library.documents)
            if (d.uid == uid)
                return &d;
        return nullptr;
    }

    // googletest builds a new fixture object for each test, so no test sees a package made by
    // another, and the folder goes away with the fixture.
    QTemporaryDir dir;
};

TEST_F(PreviousGenerationStoreTest, APackageIsOldOnlyWithAReadableStoreFile)
{
    // Four shapes of package follow: Database.sqlite as a folder, as a file, not there at all, and
    // as a link to a target that does not exist.
    const QString folderStore = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folderStore + QStringLiteral("/Database.sqlite"));
    const QString fileStore = dir.filePath(QStringLiteral("file"));
    QDir().mkpath(fileStore);
    // Opening for writing creates a file of zero bytes, and the temporary closes it at the end of
    // the statement. It still counts as an old package below, so the check does not judge the
    // contents; an empty file is refused only on opening, as the damaged-store test shows.
    QFile(fileStore + QStringLiteral("/Database.sqlite")).open(QIODevice::WriteOnly);
    const QString none = dir.filePath(QStringLiteral("none"));
    QDir().mkpath(none);
    const QString brokenLink = dir.filePath(QStringLiteral("link"));
    QDir().mkpath(brokenLink);
    QFile::link(dir.filePath(QStringLiteral("gone")), brokenLink + QStringLiteral("/Database.sqlite"));

    EXPECT_TRUE(PreviousGenerationStore::isPreviousGenerationPackage(fileStore));
    EXPECT_FALSE(PreviousGenerationStore::isPreviousGenerationPackage(folderStore));
    EXPECT_FALSE(PreviousGenerationStore::isPreviousGenerationPackage(none));
    EXPECT_FALSE(PreviousGenerationStore::isPreviousGenerationPackage(brokenLink));
    EXPECT_FALSE(PreviousGenerationStore::isPreviousGenerationPackage(QString()));

    if (geteuid() != 0) { // the super-user reads every file
        // Without any permission bits the file is still there but cannot be read, which separates
        // a check for existence from a check for readability.
        QFile::setPermissions(fileStore + QStringLiteral("/Database.sqlite"), QFileDevice::Permissions());
        EXPECT_FALSE(PreviousGenerationStore::isPreviousGenerationPackage(fileStore));
    }
}

TEST_F(PreviousGenerationStoreTest, ReadsCategoriesSendersAndTagsWithTheirFlags)
{
    const OldLibrary library = readSample();
    struct Expected
    {
        std::optional<QString> uid;
        std::optional<QString> title;
        bool archived;
    };
    // Compared by index, so the order of the categories counts as well. The optional fields keep a
    // missing uid (nullopt) apart from a present one.
    const QList<Expected> categories{{QStringLiteral("cat-travel"), QStringLiteral("Reisen"), false},
                                     {QStringLiteral("cat-old"), QStringLiteral("Früher"), true},
                                     {std::nullopt, QStringLiteral("Ohne Kennung"), false},
                                     {QStringLiteral("cat-empty"), QStringLiteral(""), false}};
    // Has to be an ASSERT, since the loop indexes both lists by the expected size.
    ASSERT_EQ(library.categories.size(), categories.size());
    for (qsizetype i = 0; i < categories.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(library.categories[i].uid, categories[i].uid);
        EXPECT_EQ(library.categories[i].title, categories[i].title);
        EXPECT_EQ(library.categories[i].archived, categories[i].archived);
    }
    EXPECT_EQ(library.categories[0].notes, QStringLiteral("Bahn & Flug"));
    EXPECT_FALSE(library.categories[1].notes);
    // An empty title is kept apart from none.
    EXPECT_TRUE(library.categories[3].title && library.categories[3].title->isEmpty());

    ASSERT_EQ(library.senders.size(), 2);
    EXPECT_EQ(library.senders[0].iban, QStringLiteral("DE02120300000000202051"));
    EXPECT_FALSE(library.senders[0].archived);
    EXPECT_FALSE(library.senders[1].iban);
    EXPECT_FALSE(library.senders[1].archived) << "a flag of 2 is not YES";
    EXPECT_EQ(library.senders[1].notes, QStringLiteral("line1\nline2"));

    ASSERT_EQ(library.tags.size(), 3);
    EXPECT_EQ(library.tags[1].title, QStringLiteral("tax/2023"));
    EXPECT_TRUE(library.tags[1].archived);
    EXPECT_FALSE(library.tags[2].uid);
}

TEST_F(PreviousGenerationStoreTest, ReadsDocumentsWithTheirRelations)
{
    const OldLibrary library = readSample();
    // Also guards the access by index to the third document further down.
    ASSERT_EQ(library.documents.size(), 4);

    const OldDocument* receipt = document(library, QStringLiteral("doc-receipt"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->title, QStringLiteral("Fahrkarte Berlin–München"));
    EXPECT_EQ(receipt->name, QStringLiteral("2023-0001"));
    EXPECT_EQ(receipt->reference, QStringLiteral("RE 4711"));
    EXPECT_EQ(receipt->urlString, QStringLiteral("https://example.com/ticket?id=1&x=2"));
    EXPECT_EQ(receipt->dateCreated, oldDate(1678000000123));
    EXPECT_EQ(receipt->paymentDate, oldDate(1678233600000));
    EXPECT_EQ(receipt->gross, Decimal::fromString(u"119"));
    EXPECT_EQ(receipt->exchangeRate, Decimal(1));
    EXPECT_TRUE(receipt->ocr && receipt->confirmed && receipt->inbox);
    EXPECT_FALSE(receipt->credit);
    EXPECT_EQ(receipt->categoryUid, QStringLiteral("cat-travel"));
    EXPECT_EQ(receipt->senderUid, QStringLiteral("snd-bahn"));
    // Compared as a list, so the order of the tags matters, not just which ones are there.
    EXPECT_EQ(receipt->tagUids, (QStringList{QStringLiteral("tag-work"), QStringLiteral("tag-tax")}));
    EXPECT_EQ(receipt->bankIbans, QStringList{QStringLiteral("DE89370400440532013000")});
    ASSERT_EQ(receipt->taxValues.size(), 4);
    EXPECT_EQ(receipt->taxValues[1].percent, Decimal::fromString(u"19"));
    EXPECT_EQ(receipt->taxValues[1].amount, Decimal::fromString(u"3.8"));
    // A tax value without an amount stays in the list as the fourth entry instead of being
    // dropped.
    EXPECT_FALSE(receipt->taxValues[3].amount);
    ASSERT_TRUE(receipt->documentFile);
    EXPECT_EQ(receipt->documentFile->uid, QStringLiteral("file-pdf"));
    EXPECT_EQ(receipt->documentFile->uti, QStringLiteral("com.adobe.pdf"));
    EXPECT_EQ(receipt->documentFile->extension, QStringLiteral("pdf"));
    // A file entry may lack both type and extension and still be present: missing details do not
    // make the relation itself missing.
    ASSERT_TRUE(receipt->originalFile);
    EXPECT_FALSE(receipt->originalFile->uti);
    EXPECT_FALSE(receipt->originalFile->extension);

    const OldDocument* credit = document(library, QStringLiteral("doc-credit"));
    ASSERT_TRUE(credit);
    EXPECT_TRUE(credit->credit && credit->archived);
    EXPECT_EQ(credit->dateCreated, oldDate(-10700));
    EXPECT_EQ(credit->gross, Decimal::fromString(u"-50.5"));
    EXPECT_EQ(credit->tax, Decimal(0));
    // A document names its category by uid alone, so a link to a category that has none reads as
    // no category.
    EXPECT_FALSE(credit->categoryUid) << "the category has no uid";
    EXPECT_EQ(credit->senderUid, QStringLiteral("snd-odd"));

    // Taken by index because document() cannot find it without a uid. Its title is present but
    // empty, while the other optional values are absent and the flags read as false.
    const OldDocument& bare = library.documents[2];
    EXPECT_FALSE(bare.uid);
    EXPECT_EQ(bare.title, QStringLiteral(""));
    EXPECT_FALSE(bare.dateCreated || bare.date || bare.gross || bare.currencyCode || bare.documentFile);
    EXPECT_FALSE(bare.ocr || bare.credit || bare.archived || bare.inbox || bare.confirmed);
    EXPECT_TRUE(bare.tagUids.isEmpty() && bare.taxValues.isEmpty() && bare.bankIbans.isEmpty());

    const OldDocument* missing = document(library, QStringLiteral("doc-missing-file"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->ocr) << "a flag of 1.0 equals YES";
    EXPECT_EQ(missing->categoryUid, QStringLiteral("cat-old"));
    ASSERT_TRUE(missing->documentFile);
    EXPECT_EQ(missing->documentFile->uid, QStringLiteral("file-missing"));
}

TEST_F(PreviousGenerationStoreTest, AStoreOfAnOlderModelOpensAndTheOldFileStaysAsItWas)
{
    OldLibraryMaker maker(package());
    maker.add(QStringLiteral("DocumentEntity"), {{QStringLiteral("uid"), QStringLiteral("d1")}});
    // The names passed to write() are tables to leave out, which gives a store as an older model
    // would have it. The missing bank table must then read as an empty list, not as an error.
    ASSERT_TRUE(maker.write({QStringLiteral("TransactionEntity"), QStringLiteral("DocumentEntityBanks")}));
    const auto before = folderDigest(package());

    {
        // The inner block destroys the store before the folder is digested again, so anything
        // written while closing would show up in the comparison too.
        auto store = open();
        ASSERT_TRUE(store) << store.error().message.toStdString();
        auto library = readOldLibrary(**store);
        ASSERT_TRUE(library);
        ASSERT_EQ(library->documents.size(), 1);
        EXPECT_TRUE(library->documents[0].bankIbans.isEmpty());
    }
    EXPECT_EQ(folderDigest(package()), before) << "no journal, no upgrade written beside the old store";
}

// Documents read in stretches are the documents read at once, in the same order, with their tags
// and tax values; the listed records come before the first of them.
TEST_F(PreviousGenerationStoreTest, DocumentsReadInStretchesAreTheWholeStore)
{
    const OldLibrary whole = readSample();
    // More than two documents are needed, or a stretch of two would cover the store in one go and
    // the test would prove nothing.
    ASSERT_GT(whole.documents.size(), 2);
    // The store opened inside readSample() is gone by now, but the package is still on disk, so
    // this opens the same data a second time.
    auto store = open();
    ASSERT_TRUE(store);
    QList<OldDocument> read;
    bool listedFirst = false;
    const auto streamed = readOldLibrary(
        **store, 2,
        [&](const OldLibrary& listed) {
            // Stays false if the callback never runs, if a document arrived earlier, or if the
            // categories are not complete yet.
            listedFirst = read.isEmpty() && listed.categories.size() == whole.categories.size();
            return true;
        },
        [&](OldDocument&& document) {
            // Each document is moved out to the callback and not kept by the reader, which is why
            // the returned library has its tags but an empty document list.
            read.append(std::move(document));
            return true;
        });
    ASSERT_TRUE(streamed);
    EXPECT_TRUE(listedFirst);
    EXPECT_TRUE(streamed->documents.isEmpty());
    EXPECT_EQ(streamed->tags.size(), whole.tags.size());
    ASSERT_EQ(read.size(), whole.documents.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].uid, whole.documents[i].uid);
        EXPECT_EQ(read[i].tagUids, whole.documents[i].tagUids);
        EXPECT_EQ(read[i].taxValues.size(), whole.documents[i].taxValues.size());
    }
}

TEST_F(PreviousGenerationStoreTest, ADamagedStoreIsAClearErrorAndIsLeftAlone)
{
    ASSERT_TRUE(OldLibraryMaker::makeSample(package()));
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();

    struct Case
    {
        const char* name;
        QByteArray bytes;
        // Two codes are allowed where the damage may be noticed either on opening or only on
        // reading.
        QList<OldStoreError::Code> codes;
    };
    QByteArray overwritten = good;
    // The first 4096 bytes stay, and with them the SQLite header, so the file still passes for a
    // database and the damage lies in what follows.
    for (qsizetype i = 4096; i < overwritten.size(); ++i)
        overwritten[i] = char(0xA5);
    const QList<Case> cases{
        {"empty file", QByteArray(), {OldStoreError::Code::notAStore}},
        {"not a database", QByteArray("this is a text file, not a store"), {OldStoreError::Code::notAStore}},
        {"cut in half", good.left(good.size() / 2), {OldStoreError::Code::cannotOpen, OldStoreError::Code::cannotRead}},
        {"pages overwritten", overwritten, {OldStoreError::Code::cannotOpen, OldStoreError::Code::cannotRead}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole content, so no case depends on what the one before it left in the
        // file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const auto before = folderDigest(package());

        auto store = open();
        // The error is taken from whichever step fails first. If the store opens, reading it has
        // to fail, otherwise the case fails.
        OldStoreError error;
        if (!store) {
            error = store.error();
        } else {
            auto library = readOldLibrary(**store);
            ASSERT_FALSE(library);
            error = library.error();
        }
        EXPECT_TRUE(c.codes.contains(error.code)) << int(error.code);
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(folderDigest(package()), before);
    }
}

TEST_F(PreviousGenerationStoreTest, AStoreOfAnotherModelDoesNotOpen)
{
    // A tag table without most of its columns is a version the model cannot be brought to.
    OldLibraryMaker maker(package());
    // TagEntity is left out here so that the statement below can create a narrower table under the
    // same name.
    ASSERT_TRUE(maker.write({QStringLiteral("TagEntity")}));
    ASSERT_TRUE(
        OldLibraryMaker::runSql(storePath(), "CREATE TABLE \"TagEntity\" (Z_PK INTEGER PRIMARY KEY, \"title\" TEXT)"));
    auto store = open();
    // A table that is missing altogether is accepted, as the older-model test shows, but one that
    // lacks columns is refused on opening, and the message names it.
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().code, OldStoreError::Code::cannotOpen);
    EXPECT_TRUE(store.error().message.contains(QStringLiteral("TagEntity"))) << store.error().message.toStdString();
}

} // namespace
