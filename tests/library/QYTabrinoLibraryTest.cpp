/*
 * Opens, closes and reopens library packages and checks what is refused, what survives and what
 * reaches another computer. Two data folders play two computers: each has its own store and client
 * id, while the package they share carries change records and asset files between them. Opening
 * returns before the first sync is through, so tests pump the main loop for synced data, but read
 * the records right after closing, because closing has to write them out. The asset tests follow a
 * number from the sync status through the reference to the file's path. A data folder serves one
 * open library at a time, so tests close a library before opening it there again.
 */
#include "LibraryFixture.h"

#include "library/DocumentCounter.h"
#include "library/DocumentReadError.h"

#include "sync/SyncAssetUrl.h"
#include "sync/SyncConflictScan.h"
#include "sync/SyncInfoFile.h"

#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/SyncServices.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <thread>

namespace {

using namespace librarytest;

TEST(QYTabrinoLibraryIdentity, InstancesCountUpAndUidsAreTwentyIdentifierCharacters)
{
    testsupport::LogCapture log;
    QYTabrinoLibrary::Options options;
    auto first = QYTabrinoLibrary::create(options);
    auto second = QYTabrinoLibrary::create(options);
    // Holds because nothing else creates a library between the two calls.
    EXPECT_EQ(second->libInstanceCount(), first->libInstanceCount() + 1);
    // The set has 32 characters: the digits and the lower-case letters without i, l, o and s.
    static const QRegularExpression alphabet(QStringLiteral("^[0-9a-hjkmnp-rt-z]{20}$"));
    EXPECT_TRUE(alphabet.match(first->uid()).hasMatch()) << first->uid().toStdString();
    EXPECT_NE(first->uid(), second->uid());
    EXPECT_TRUE(log.contains(QStringLiteral("#lib init ") + QString::number(first->libInstanceCount())
                             + QLatin1Char('.') + first->uid()));
    EXPECT_EQ(first->displayName(), QStringLiteral("Papyrant"));
    // Without a store the settings and currency answer as a closed library does.
    EXPECT_EQ(first->settingsShare(), nullptr);
    EXPECT_TRUE(log.contains(first->logPrefix() + QStringLiteral(" settingsShare nil"), MuraLog::Warning));
    EXPECT_EQ(first->currency(), QStringLiteral("USD"));
    EXPECT_EQ(first->nextReferenceNumber(), QStringLiteral(""));
}

TEST(QYTabrinoLibraryIdentity, ConstructionStartsTheLocalServer)
{
    auto library = QYTabrinoLibrary::create();
    // The server is there before any package is read; a failed read takes it away again, as the
    // refusal test below checks.
    ASSERT_TRUE(library->webserver());
    EXPECT_GT(library->webserverPort(), 0);
}

TEST(QYTabrinoLibraryIdentity, TheCountIsAnnouncedWithItsValues)
{
    auto library = QYTabrinoLibrary::create();
    QList<QVariant> counts;
    QList<qint64> handed;
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // The observer refers to a local list, so it is removed by its token before the list goes out
    // of scope.
    const int countToken = centre.addObserver(NOTIFICATION_didChangeDocumentCount, nullptr,
                                              [&](const Notification& n) { counts << n.value; });
    DocumentCounter counter(library, [&](qint64 count) { handed << count; });
    // The repeated 7 is not announced, while the step back to 0 is: three calls give two
    // announcements, equal on the notification and on the callback.
    counter.setCount(7);
    counter.setCount(7);
    counter.setCount(0);
    centre.removeObserver(countToken);
    EXPECT_EQ(counts, (QList<QVariant>{qint64(7), qint64(0)}));
    EXPECT_EQ(handed, (QList<qint64>{7, 0}));
}

class LibraryOpenTest : public LibraryFixture
{
};

TEST_F(LibraryOpenTest, PackagesThatAreNotCurrentLibrariesAreRefused)
{
    // One way to spoil a fresh, valid package, together with the error it must give.
    struct Case
    {
        const char* name;
        std::function<void(const QString& package)> damage;
        DocumentReadError expected;
        bool arriving = false; // told to wait for the cloud folder
    };
    // Reads the valid identity file, changes it and writes it back. The other fields stay right,
    // so a refusal can only come from the changed one.
    const auto writeInfo = [](const QString& pkg, const std::function<void(SyncInfoFile&)>& change) {
        SyncInfoFile info = *readInfoFile(pkg);
        change(info);
        ASSERT_TRUE(writeInfoFile(infoFileURL(pkg), info));
    };
    // The first two cases differ only in the change logs. With them present the message says that
    // the library has not arrived completely; without them the same error code comes without that
    // hint.
    const QList<Case> cases{
        // The change logs are there, the identity file not yet: a library still arriving.
        {"no identity file", [](const QString& pkg) { QFile::remove(infoFileURL(pkg)); },
         DocumentReadError::invalidFormat, true},
        {"no identity file and no change logs",
         [](const QString& pkg) {
             QFile::remove(infoFileURL(pkg));
             QDir(pkg + QStringLiteral("/transactions")).removeRecursively();
         },
         DocumentReadError::invalidFormat},
        {"not JSON",
         [](const QString& pkg) {
             QFile f(infoFileURL(pkg));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("{nope");
         },
         DocumentReadError::invalidFormat},
        {"other type",
         [&](const QString& pkg) {
             writeInfo(pkg, [](SyncInfoFile& i) { i.workspaceType = QStringLiteral("Tabrino2"); });
         },
         DocumentReadError::invalidFormat},
        {"empty workspace", [&](const QString& pkg) { writeInfo(pkg, [](SyncInfoFile& i) { i.workspaceId.clear(); }); },
         DocumentReadError::invalidFormat},
        {"workspace id that is a path",
         [&](const QString& pkg) { writeInfo(pkg, [](SyncInfoFile& i) { i.workspaceId = QStringLiteral("../x"); }); },
         DocumentReadError::invalidFormat},
        {"newer version", [&](const QString& pkg) { writeInfo(pkg, [](SyncInfoFile& i) { i.apiVersion = 4; }); },
         DocumentReadError::newerVersionRequired},
        {"previous generation",
         [](const QString& pkg) {
             // The identity file stays valid here, so the presence of this database alone is
             // enough for the refusal.
             QFile f(pkg + QStringLiteral("/Database.sqlite"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("old");
         },
         DocumentReadError::shouldNotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own package, named after the case: "not JSON" becomes
        // "not_JSON.papyrant".
        const QString pkg =
            root.filePath(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".papyrant"));
        ASSERT_TRUE(NewLibraryCreator::createNewLibrary(pkg, StateCreate::makeDefault()));
        c.damage(pkg);
        QYTabrinoLibrary::Options options;
        options.dataFolder = computerA;
        auto library = QYTabrinoLibrary::create(options);
        const auto opened = library->read(pkg);
        ASSERT_FALSE(opened);
        EXPECT_TRUE(isDocumentReadError(opened.error(), c.expected)) << opened.error().code;
        // Checked for every case in both directions, so the hint must also be absent where waiting
        // would not help.
        EXPECT_EQ(opened.error().localizedDescription().contains(QStringLiteral("not arrived completely")), c.arriving)
            << opened.error().localizedDescription().toStdString();
        // A failed opening leaves no current library and no running server.
        EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), nullptr);
        EXPECT_EQ(library->webserver(), nullptr);
        EXPECT_FALSE(library->isOpen());
    }
}

TEST_F(LibraryOpenTest, ApiVersionThreeWithTheCurrentTypeOpensAndTheFirstSyncBringsTheSettings)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), library);
    EXPECT_EQ(library->displayName(), QStringLiteral("Books"));
    // The currency is stored in the package and comes with the first sync, after the opening has
    // returned.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return library->currency() == u"EUR"; }));
    SettingsSchema* settings = library->settingsShare();
    ASSERT_TRUE(settings);
    // Asking twice gives the same object, not a second settings record.
    EXPECT_EQ(settings, library->settingsShare());
    EXPECT_EQ(settings->stringValue(QStringLiteral("sCurrency")), QStringLiteral("EUR"));
    // The keys are text, and as text "19" sorts before "7".
    EXPECT_EQ(settings->zqTaxRates().keys(), (QStringList{QStringLiteral("19"), QStringLiteral("7")}));
    LocalSchema* local = library->settingsLocal();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->uid(), currentDeviceId());

    // The default reference template counts from the stored counter, which starts at 1.
    const QString first = library->nextReferenceNumber();
    EXPECT_EQ(first, QStringLiteral("1"));
    int notified = 0;
    library->addReferenceNumberObserver([&](bool) { ++notified; });
    library->updateNextReferenceNumber();
    // One update calls the observer twice, although the number itself moves on by just one.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(library->nextReferenceNumber().toLongLong(), first.toLongLong() + 1);
    // The update saves its own change; nothing is left for the caller to save.
    EXPECT_FALSE(library->moc()->hasChanges());
    library->close();
    // Once closed, the library answers with the fallback currency instead of the stored EUR.
    EXPECT_EQ(library->currency(), QStringLiteral("USD"));
}

TEST_F(LibraryOpenTest, DocumentsAndFilesSurviveReopeningAndReachAnotherComputer)
{
    QString uid1, uid2;
    QString clientA;
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        // Kept beyond the block: it tells whose records to read after closing, and whether the
        // reopened library is still the same client.
        clientA = library->sync()->localClientId();
        uid1 = addDocument(*library, QStringLiteral("Invoice 1"), pdfBytes("one"), QByteArray("PNG original one"));
        uid2 = addDocument(*library, QStringLiteral("Invoice 2"), pdfBytes("two"));
        library->close();
    }
    // Nothing pumps the loop between closing and this check, so the records must be in the package
    // when close() returns.
    EXPECT_TRUE(holdsRecord(recordsOfClient(clientA), uid1));
    EXPECT_TRUE(holdsRecord(recordsOfClient(clientA), uid2));

    // Shared by the reopening and by the other computer. A missing path turns into an empty one,
    // so it fails as a difference in content instead of reading an empty optional.
    const auto checkDocuments = [&](QYTabrinoLibrary& library) {
        DocumentSchema* one = document(library, uid1);
        DocumentSchema* two = document(library, uid2);
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->title(), QStringLiteral("Invoice 1"));
        EXPECT_EQ(readAll(library.fileUrlForAssetUrl(one->zqAsset()).value_or(QString())), pdfBytes("one"));
        EXPECT_EQ(readAll(library.fileUrlForAssetUrl(one->zqAssetOriginal()).value_or(QString())),
                  QByteArray("PNG original one"));
        EXPECT_EQ(readAll(library.fileUrlForAssetUrl(two->zqAsset()).value_or(QString())), pdfBytes("two"));
    };
    {
        auto again = open(computerA);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->sync()->localClientId(), clientA);
        // No waiting here: on the same computer the documents are in the local store from the
        // start.
        checkDocuments(*again);
        again->close();
    }
    {
        auto other = open(computerB);
        ASSERT_TRUE(other);
        // The second data folder gets an identity of its own, so its documents can only come from
        // the records and files in the package.
        EXPECT_NE(other->sync()->localClientId(), clientA);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return document(*other, uid2) != nullptr; }));
        checkDocuments(*other);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return other->currency() == u"EUR"; }));
        other->close();
    }
}

TEST_F(LibraryOpenTest, ClosingWritesEverySavedChangeEvenWhileTheEngineIsStillHeld)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    // A read pass that has just finished may hold the engine a moment longer than the library
    // does; closing must not leave the writes of the last saves to the engine's destructor.
    const auto stillHeld = library->sync();
    QStringList uids;
    // Twenty separate saves without a turn of the main loop between them, so that writes may still
    // be pending when the library closes.
    for (int i = 0; i < 20; ++i) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), QStringLiteral("Saved %1").arg(i));
        uids << doc->uid();
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }
    library->close();
    // The engine is still held at this point and its destructor has not run. What is found here
    // was written by close() itself.
    const QVariantList records = recordsOfClient(client);
    for (const QString& uid : std::as_const(uids))
        EXPECT_TRUE(holdsRecord(records, uid)) << uid.toStdString();
}

// A second opening on the same computer (a process started outside the session of the running
// one) would share the per-device database and write as the same client: it is refused with its
// reason, takes nothing of the first's down with it, and the library opens once the first is closed.
TEST_F(LibraryOpenTest, ASecondOpeningOnTheSameComputerIsRefusedWhileTheFirstHasTheLibrary)
{
    auto first = open(computerA);
    ASSERT_TRUE(first);
    const QString kept = addDocument(*first, QStringLiteral("Kept"), pdfBytes("kept"));
    // Folder and database path are noted now, to see later that the refused opening removed
    // neither.
    const auto temporary = first->getTmpFolder();
    ASSERT_TRUE(temporary);
    const QString database = first->sync()->localDatabaseUrl();

    QYTabrinoLibrary::Options options;
    options.dataFolder = computerA;
    auto second = QYTabrinoLibrary::create(options);
    const auto refused = second->read(package);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(isDocumentReadError(refused.error(), DocumentReadError::internalDatabase));
    // The message names the process that has the library. Both openings run in this process, so it
    // is the test's own id.
    EXPECT_TRUE(refused.error().localizedDescription().contains(
        QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
        << refused.error().localizedDescription().toStdString();
    EXPECT_FALSE(second->moc());
    // Destroyed before the checks that follow, so that they also cover what its destructor cleans
    // up.
    second.reset();

    // The first goes on as before: its folders are there and it saves.
    EXPECT_TRUE(QFileInfo(*temporary).isDir());
    EXPECT_TRUE(QFileInfo::exists(database));
    const QString later = addDocument(*first, QStringLiteral("Later"), pdfBytes("later"));
    EXPECT_TRUE(document(*first, later));
    // Read while the library is open, as the engine is needed to ask for it.
    const QString client = first->sync()->localClientId();
    first->close();
    EXPECT_TRUE(holdsRecord(recordsOfClient(client), later));

    // Another computer's opening was never in the way, and this one's is not once the first closed.
    auto elsewhere = open(computerB);
    ASSERT_TRUE(elsewhere);
    auto again = open(computerA);
    ASSERT_TRUE(again);
    // The refused attempt left the client id alone, and both documents are in the local store
    // without waiting for a sync.
    EXPECT_EQ(again->sync()->localClientId(), client);
    EXPECT_TRUE(document(*again, kept));
    EXPECT_TRUE(document(*again, later));
    again->close();
    elsewhere->close();
}

TEST_F(LibraryOpenTest, ADamagedPerDeviceStoreIsRebuiltOnceFromThePackage)
{
    QString uid;
    QString database;
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        uid = addDocument(*library, QStringLiteral("Rebuilt"), pdfBytes("rebuilt"));
        database = library->sync()->localDatabaseUrl();
        library->close();
    }
    {
        QFile damaged(database);
        // The whole database is replaced by 8192 equal bytes, so nothing in it can be recovered
        // and only the package can bring the document back.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, 'x'));
    }
    testsupport::LogCapture log;
    auto library = open(computerA);
    ASSERT_TRUE(library);
    // Exactly one: the rebuild must happen, and must not be repeated during the same opening.
    EXPECT_EQ(log.count(QStringLiteral("Force rebuild")), 1);
    // The rebuilt store starts without the document, which returns when the records in the package
    // are read.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return document(*library, uid) != nullptr; }));
    library->close();
}

TEST_F(LibraryOpenTest, AssetStoreGivesIndexesOnceAndKeepsUnchangedContent)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    // Expected numbers are counted from here, not from a fixed 0.
    const qint64 start = library->sync()->statusCopy().localAssetIndex;

    const auto first = library->assetStoreLocally(pdfBytes("a"), QStringLiteral("My Bill ä.pdf"), {}, {});
    ASSERT_TRUE(first);
    const auto info = assetInfoFromAssetUrl(*first);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->clientId, client);
    EXPECT_EQ(info->index, start + 1);
    // The name is percent-encoded as UTF-8: the space gives %20 and ä gives %C3%A4. No type was
    // passed, so the reference says octet-stream even though the name ends in .pdf.
    EXPECT_TRUE(first->contains(QStringLiteral("/My%20Bill%20%C3%A4.pdf?t=application%2Foctet-stream&s=")));
    EXPECT_EQ(library->fileUrlForAssetUrl(*first), package + QStringLiteral("/assets/") + client + QStringLiteral("/1/")
                                                       + QString::number(start + 1) + QStringLiteral(".dat"));
    EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(*first)), pdfBytes("a"));

    // Unchanged content keeps its reference, whatever the new name; changed content takes the next index.
    EXPECT_EQ(library->assetStoreLocally(pdfBytes("a"), QStringLiteral("other.pdf"), {}, *first), first);
    // Keeping the old reference uses up no number.
    EXPECT_EQ(library->sync()->statusCopy().localAssetIndex, start + 1);
    const auto changed = library->assetStoreLocally(pdfBytes("b"), {}, {}, *first);
    ASSERT_TRUE(changed);
    EXPECT_EQ(assetInfoFromAssetUrl(*changed)->index, start + 2);
    // Without a name the part between the index and the query stays empty, which gives "/?t=".
    EXPECT_TRUE(changed->contains(QStringLiteral("/") + QString::number(start + 2) + QStringLiteral("/?t=")));
    // The earlier reference is not an asset, so there is nothing to compare with and the content
    // is stored as new. That the same bytes already lie under the first number makes no
    // difference: only the reference passed in is compared.
    const auto notAsset = library->assetStoreLocally(pdfBytes("a"), {}, {}, QStringLiteral("https://x/y"));
    EXPECT_EQ(assetInfoFromAssetUrl(*notAsset)->index, start + 3);

    // Another computer's reference maps into that computer's folder, without making folders.
    const QString foreign =
        QStringLiteral("asset:///0123456789abcdefghjkmnpqrt/1234/x.pdf?t=application%2Fpdf&s=3&d=abc");
    // Index 1234 becomes 2/1/234.dat: the thousands get a folder of their own, below a leading 2
    // where the small numbers above have a 1.
    EXPECT_EQ(library->fileUrlForAssetUrl(foreign),
              package + QStringLiteral("/assets/0123456789abcdefghjkmnpqrt/2/1/234.dat"));
    EXPECT_FALSE(QFileInfo::exists(package + QStringLiteral("/assets/0123456789abcdefghjkmnpqrt")));
    // %2F decodes to a slash, so this client id would lead out of the assets folder; a negative
    // index has no file either. Both give no path at all.
    EXPECT_FALSE(library->fileUrlForAssetUrl(QStringLiteral("asset:///..%2F..%2Fetc/1/x?t=a&s=3&d=abc")));
    EXPECT_FALSE(library->fileUrlForAssetUrl(QStringLiteral("asset:///0123456789abcdefghjkmnpqrt/-1/x?s=3&d=abc")));

    // Stores from several threads at once never share an index.
    QList<QString> references[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The contents run from 0 to 304 without repeats, so each call is a new file with a
            // number to claim.
            for (int i = 0; i < 5; ++i)
                references[t].append(library->assetStoreLocally(pdfBytes(QByteArray::number(t * 100 + i)), {}, {}, {})
                                         .value_or(QString()));
        });
    for (auto& thread : threads)
        thread.join();
    QSet<qint64> indexes;
    for (const auto& list : references)
        for (const QString& reference : list)
            indexes.insert(assetInfoFromAssetUrl(reference)->index);
    // Four threads with five stores each: fewer than 20 entries in the set would mean that a
    // number was given twice.
    EXPECT_EQ(indexes.size(), 20);
    library->close();

    // A closed library stores nothing.
    testsupport::LogCapture log;
    EXPECT_FALSE(library->assetStoreLocally(pdfBytes("c"), {}, {}, {}));
    EXPECT_TRUE(log.contains(QStringLiteral("Error storing"), MuraLog::Warning));
}

// A document's file is never replaced by another store: not after a stop that came between the
// file's write and the status's (which then still counts the number before), nor when another
// computer writing as this client (a cloned disk) stored the next number's file first.
TEST_F(LibraryOpenTest, AStoreNeverReplacesADocumentsFileWhoseNumberTheStatusDoesNotCount)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    const auto kept = library->assetStoreLocally(pdfBytes("kept"), QStringLiteral("kept.pdf"), {}, {});
    ASSERT_TRUE(kept);
    const qint64 keptIndex = assetInfoFromAssetUrl(*kept)->index;
    // Puts the status back to where a stop between the two writes leaves it: the file exists, but
    // its number is not counted.
    library->sync()->updateStatus([](SyncStatus& status) { --status.localAssetIndex; });
    // The path is put together by hand, as this file has no reference. The fixed "1" folder suits
    // the small numbers of a new library.
    const QString othersFile = package + QStringLiteral("/assets/") + client + QStringLiteral("/1/")
                               + QString::number(keptIndex + 1) + QStringLiteral(".dat");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(othersFile).absolutePath()));
    QFile others(othersFile);
    ASSERT_TRUE(others.open(QIODevice::WriteOnly));
    others.write(pdfBytes("the other computer's"));
    others.close();

    const auto next = library->assetStoreLocally(pdfBytes("next"), QStringLiteral("next.pdf"), {}, {});
    ASSERT_TRUE(next);
    // Two numbers are skipped. If the kept file has 5, the status says 4, the store finds 5 and 6
    // taken and uses 7.
    EXPECT_EQ(assetInfoFromAssetUrl(*next)->index, keptIndex + 2);
    EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(*kept)), pdfBytes("kept"));
    EXPECT_EQ(readAll(othersFile), pdfBytes("the other computer's"));
    EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(*next)), pdfBytes("next"));
    // The status catches up with the number really used, so the next store does not have to pass
    // the same files again.
    EXPECT_EQ(library->sync()->statusCopy().localAssetIndex, keptIndex + 2);
    library->close();
}

// A computer writing as the same client (a cloned disk) stored its files under the numbers of a
// document's PDF and original, and the cloud folder put them in place, this computer's beside them as
// conflict copies. The library's store told the engine what it wrote: the document gets its bytes
// back in new files, as a change that goes out as this computer's, and no file is removed.
TEST_F(LibraryOpenTest, ADocumentWhoseFilesACloneReplacedGetsItsBytesBackInNewFiles)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    const QString uid = addDocument(*library, QStringLiteral("Invoice"), pdfBytes("mine"), "PNG mine");
    ASSERT_TRUE(library->moc()->save());
    const QString pdf = document(*library, uid)->zqAsset();
    const QString original = document(*library, uid)->zqAssetOriginal();
    // The other computer's bytes are as long as the ones they replace, so a comparison of sizes
    // would not notice the exchange.
    const QList<std::pair<QString, QByteArray>> replaced{{pdf, pdfBytes("othr")}, {original, "PNG othr"}};
    QStringList copies;
    for (const auto& [reference, others] : replaced) {
        const QString path = *library->fileUrlForAssetUrl(reference);
        const QFileInfo file(path);
        // The marker goes between the base name and the suffix, so 5.dat turns into
        // 5.sync-conflict-….dat in the same folder.
        const QString copy = file.path() + u'/' + file.completeBaseName()
                             + QStringLiteral(".sync-conflict-20261228-030000-ABCDEFG.") + file.suffix();
        // Renamed first, which frees the path for the other computer's bytes and keeps this
        // computer's own under the copy's name.
        ASSERT_TRUE(QFile::rename(path, copy));
        QFile place(path);
        ASSERT_TRUE(place.open(QIODevice::WriteOnly));
        place.write(others);
        // Closed before the folder is reported, so that a scan finds the complete bytes.
        place.close();
        copies.append(copy);
        // As the watcher reports a changed folder.
        library->sync()->conflictScan().noteChanged(file.path());
    }
    library->sync()->triggerSyncImmediate();
    // Both references have to change; the repair of just one of the two files would not end the
    // wait.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const DocumentSchema* doc = document(*library, uid);
        return doc->zqAsset() != pdf && doc->zqAssetOriginal() != original;
    }));
    const DocumentSchema* doc = document(*library, uid);
    EXPECT_EQ(readAll(library->fileUrlForAssetUrl(doc->zqAsset()).value_or(QString())), pdfBytes("mine"));
    EXPECT_EQ(readAll(library->fileUrlForAssetUrl(doc->zqAssetOriginal()).value_or(QString())), "PNG mine");
    // The new references carry a usable name and type as well, not just the right bytes.
    EXPECT_EQ(assetInfoFromAssetUrl(doc->zqAsset())->name, QStringLiteral("Invoice.pdf"));
    EXPECT_EQ(assetInfoFromAssetUrl(doc->zqAssetOriginal())->type, QStringLiteral("image/png"));
    const QString asset = doc->zqAsset();
    // The repair must also be recorded under this computer's client, or other computers would keep
    // the reference to the replaced file.
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return holdsRecord(recordsOfClient(client), uid, QStringLiteral("asset"), asset); }));
    // The old numbers keep the other computer's content and the conflict copies stay, so the
    // repair adds files without overwriting or removing one.
    EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(pdf)), pdfBytes("othr"));
    for (const QString& copy : copies)
        EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
    library->close();
}

TEST_F(LibraryOpenTest, StoresReportAFileThatCouldNotBeWritten)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    // Foretells the number the next store will take, so that exactly its path can be blocked.
    const qint64 next = library->sync()->statusCopy().localAssetIndex + 1;
    // A folder where the next asset file must go.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/assets/") + client + QStringLiteral("/1/")
                              + QString::number(next) + QStringLiteral(".dat")));
    EXPECT_FALSE(library->assetStoreLocally(pdfBytes("x"), {}, {}, {}));

    // The outer optional tells whether the callback has run, the inner one whether the store
    // succeeded. With a single one a failure would look like an answer still to come.
    std::optional<std::optional<QString>> asyncResult;
    // The failed store has used up its number, so the following one is blocked for the
    // asynchronous call.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/assets/") + client + QStringLiteral("/1/")
                              + QString::number(next + 1) + QStringLiteral(".dat")));
    library->assetStoreLocallyAsync(pdfBytes("y"), {}, {}, {}, [&](std::optional<QString> r) { asyncResult = r; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return asyncResult.has_value(); }));
    EXPECT_FALSE(*asyncResult);

    // Emptied again, or the next wait would end at once with the previous answer.
    asyncResult.reset();
    library->assetStoreLocallyAsync(pdfBytes("z"), {}, {}, {}, [&](std::optional<QString> r) { asyncResult = r; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return asyncResult.has_value(); }));
    // Both folders are still in the way, yet this store succeeds: a failure moves on to the next
    // number instead of trying the same one again.
    ASSERT_TRUE(*asyncResult);
    EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(**asyncResult)), pdfBytes("z"));
    library->close();
}

// Stores handed over at once are written together: each is answered with its own file, and one
// that cannot be written fails alone.
TEST_F(LibraryOpenTest, StoresHandedOverTogetherAreEachAnsweredWithTheirOwnFile)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString client = library->sync()->localClientId();
    const qint64 next = library->sync()->statusCopy().localAssetIndex + 1;
    constexpr int kStores = 8;
    constexpr int kBlocked = 3;
    // Numbers are given in the order of the calls, so the store with i = 3 gets next + 3 and meets
    // the folder.
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/assets/") + client + QStringLiteral("/1/")
                              + QString::number(next + kBlocked) + QStringLiteral(".dat")));
    // Created at full size, so that each callback can fill its own place in whatever order the
    // answers come.
    QList<std::optional<std::optional<QString>>> answers(kStores);
    for (int i = 0; i < kStores; ++i)
        library->assetStoreLocallyAsync(pdfBytes(QByteArray::number(i)), {}, {}, {},
                                        [&answers, i](std::optional<QString> r) { answers[i] = r; });
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto& answer) { return answer.has_value(); });
    }));
    for (int i = 0; i < kStores; ++i) {
        SCOPED_TRACE(i);
        // Exactly the blocked store fails; those before and after it in the same batch succeed.
        ASSERT_EQ(answers[i]->has_value(), i != kBlocked);
        if (i != kBlocked) {
            // Comparing the bytes shows that the answers were not mixed up between the callers.
            EXPECT_EQ(readAll(*library->fileUrlForAssetUrl(**answers[i])), pdfBytes(QByteArray::number(i)));
        }
    }
    library->close();
}

TEST_F(LibraryOpenTest, TemporaryCopiesAreKeyedByComputerAndReused)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    // The slashes in the title would make folders if the title were used unchanged as a file name.
    const QString uid =
        addDocument(*library, QStringLiteral("2024/Invoices/Bill 17"), pdfBytes("mine"), QByteArray("unknown bytes"));
    DocumentSchema* doc = document(*library, uid);
    ASSERT_TRUE(doc);
    doc->setValue(QStringLiteral("title"), QStringLiteral("2024/Invoices/Bill 17"));
    const auto copy = library->zqAssetOpenInFinder(*doc);
    ASSERT_TRUE(copy);
    EXPECT_EQ(readAll(*copy), pdfBytes("mine"));
    EXPECT_TRUE(copy->endsWith(QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo(*copy).fileName().contains(u'/'));
    // The copy lies outside the package, so what another program does to it leaves the stored file
    // alone.
    EXPECT_FALSE(copy->startsWith(package));

    // Changed in the meantime by another program: the copy is reused as it is.
    {
        QFile f(*copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("edited");
    }
    EXPECT_EQ(library->zqAssetOpenInFinder(*doc), copy);
    EXPECT_EQ(readAll(*copy), QByteArray("edited"));

    // A document of another computer with the same asset index gets its own copy.
    const auto mine = assetInfoFromAssetUrl(doc->zqAsset());
    const QString otherClient = QStringLiteral("0123456789abcdefghjkmnpqrt");
    // The same index under another client: a copy keyed by the index alone would hand out the
    // first document's file here.
    const QString otherFile = *assetFilePath(package, otherClient, mine->index, QStringLiteral(".dat"));
    // Working out an asset path makes no folders, so the test has to.
    QDir().mkpath(QFileInfo(otherFile).path());
    {
        QFile f(otherFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfBytes("theirs"));
    }
    DocumentSchema* theirs = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    // The title is made equal too, which leaves the client as the difference between the two
    // copies.
    theirs->setValue(QStringLiteral("title"), doc->title());
    theirs->setZqAsset(assetUrl(otherClient, mine->index, assetInfo(pdfBytes("theirs"), QStringLiteral("x.pdf"))));
    const auto theirCopy = library->zqAssetOpenInFinder(*theirs);
    ASSERT_TRUE(theirCopy);
    EXPECT_NE(*theirCopy, *copy);
    EXPECT_EQ(readAll(*theirCopy), pdfBytes("theirs"));

    const auto original = library->zqAssetOriginalOpenInFinder(*doc);
    ASSERT_TRUE(original);
    // Bytes of no known format are copied all the same.
    EXPECT_EQ(readAll(*original), QByteArray("unknown bytes"));

    // No file, or a file that cannot be copied: nothing to open.
    DocumentSchema* bare = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    EXPECT_FALSE(library->zqAssetOpenInFinder(*bare));
    // This one has a well-formed reference, but no file was ever written for index 999.
    bare->setZqAsset(assetUrl(otherClient, 999, assetInfo(pdfBytes("gone"))));
    EXPECT_FALSE(library->zqAssetOpenInFinder(*bare));

    // Asked for while the library is open; afterwards only the path is needed, to see that closing
    // removed the folder.
    const QString tmp = *library->getTmpFolder();
    // Drops the two documents that were made only for this test and not saved, before the library
    // closes.
    library->moc()->rollback();
    library->close();
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST_F(LibraryOpenTest, DuplicateCacheFindsStoredContentThroughTheLibrary)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString uid = addDocument(*library, QStringLiteral("Dup"), pdfBytes("dup"), QByteArray("orig dup"));
    // The sync engine registered the document's files as it recorded the save.
    const QString file = root.filePath(QStringLiteral("incoming.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdfBytes("dup"));
    }
    // The PDF and the original are registered separately, which makes two entries for the one
    // document.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return library->duplicatesCache().count() >= 2; }));
    // The same content is found from a file and from bytes in memory, and both lead to the
    // document's uid.
    EXPECT_EQ(library->duplicatesCache().findDuplicate(QUrl::fromLocalFile(file)), uid);
    EXPECT_EQ(library->duplicatesCache().findDuplicate(QByteArrayView("orig dup")), uid);
    // New content is reserved on the first question and found on the second.
    EXPECT_FALSE(library->duplicatesCache().findDuplicate(QByteArrayView("new content")));
    EXPECT_TRUE(library->duplicatesCache().findDuplicate(QByteArrayView("new content")));
    library->close();
    // The entries belong to the open library; closing empties the cache.
    EXPECT_EQ(library->duplicatesCache().count(), 0);

    // The next opening fills the cache from the store at its first read.
    auto again = open(computerA);
    ASSERT_TRUE(again);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return again->duplicatesCache().count() >= 2; }));
    // The file was not handed to this instance before, so the answer comes from what was read out
    // of the store.
    EXPECT_EQ(again->duplicatesCache().findDuplicate(QUrl::fromLocalFile(file)), uid);
    again->close();
}

TEST_F(LibraryOpenTest, FirstSyncClearsBusyMarksAndCountsLiveDocuments)
{
    QString busyUid;
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        busyUid = addDocument(*library, QStringLiteral("Busy"), pdfBytes("busy"));
        const QString archivedUid = addDocument(*library, QStringLiteral("Archived"), pdfBytes("arch"));
        addDocument(*library, QStringLiteral("Live"), pdfBytes("live"));
        // One document is marked busy, one archived and one left plain, so that the two effects of
        // the first sync can be told apart.
        document(*library, busyUid)->setValue(QStringLiteral("busy"), true);
        document(*library, archivedUid)->setZqIsArchived(true);
        library->close();
    }
    // The counter is there before the first read, as the program's session is.
    QYTabrinoLibrary::Options options;
    options.dataFolder = computerA;
    // Created and read by hand, to attach the counter before the main loop runs and the first sync
    // can count.
    auto library = QYTabrinoLibrary::create(options);
    ASSERT_TRUE(library->read(package));
    bool firstCounted = false;
    // The callback for the values is left empty; the second one tells when the first count is in.
    DocumentCounter counter(library, {}, [&] { firstCounted = true; });
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return !document(*library, busyUid)->flagValue(QStringLiteral("busy")).value_or(false); }));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return firstCounted; }));
    // Three documents less the archived one; being busy does not keep a document out of the count.
    EXPECT_EQ(counter.count(), 2);
    // Clearing the busy marks is saved as part of the sync and leaves no pending change behind.
    EXPECT_FALSE(library->moc()->hasChanges());
    library->close();
}

} // namespace
