#include "SyncEngineFixture.h"

#include "sync/SyncLocalStorage.h"
#include "sync/SyncRemoteReader.h"

#include "model/SettingsSchema.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/XLogThrowException.h"

#include "support/LogCapture.h"

#include <QFile>

#include <atomic>

using namespace synctest;

namespace {

QVariantMap onlyRecord(const QVariantList& records)
{
    EXPECT_EQ(records.size(), 1);
    return records.isEmpty() ? QVariantMap() : records.first().toMap();
}

} // namespace

TEST_F(SyncEngineTest, SavedEditBecomesOneTransactionWithTheNewVersion)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("Invoice 1"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());

    QVariantMap first = onlyRecord(recordsOf(a->ownFolder(), 0));
    EXPECT_EQ(first.value(QStringLiteral("_id")).toString(), uid);
    EXPECT_EQ(first.value(QStringLiteral("_type")).toString(), QStringLiteral("doc"));
    EXPECT_EQ(first.value(QStringLiteral("_v")).toLongLong(), 1);
    EXPECT_EQ(first.value(QStringLiteral("title")).toString(), QStringLiteral("Invoice 1"));
    EXPECT_EQ(first.value(QStringLiteral("_deleted")), QVariant(false));
    EXPECT_TRUE(first.contains(QStringLiteral("hide"))); // archived under its external key
    EXPECT_FALSE(first.contains(QStringLiteral("uid"))); // never sent
    EXPECT_FALSE(first.contains(QStringLiteral("updated")));

    document->setValue(QStringLiteral("title"), QStringLiteral("Invoice 2"));
    ASSERT_TRUE(a->save());
    document->setValue(QStringLiteral("title"), QStringLiteral("Invoice 3"));
    ASSERT_TRUE(a->save());
    const QVariantMap third = onlyRecord(recordsOf(a->ownFolder(), 2));
    EXPECT_EQ(third.value(QStringLiteral("_v")).toLongLong(), 3);
    EXPECT_EQ(third.keys(), (QStringList{QStringLiteral("_id"), QStringLiteral("_type"), QStringLiteral("_v"),
                                         QStringLiteral("title")}));
    EXPECT_EQ(document->integerValue(QStringLiteral("syncTime_")), 3);
    EXPECT_EQ(decodeSyncHistory(document->dataValue(QStringLiteral("syncHistory_"))).value(QStringLiteral("title")),
              QVariant(qint64(3)));
    EXPECT_EQ(a->engine->statusCopy().localIndex, 3);
}

TEST_F(SyncEngineTest, UnsavedEditsWriteNothing)
{
    auto a = makeComputer(QStringLiteral("a"));
    a->newDocument(QStringLiteral("draft"));
    a->moc->processPendingChanges();
    a->settle();
    EXPECT_EQ(fileCount(a->engine->transactionsFolderUrl()), 0);
    EXPECT_GE(a->changeCountCleared, 1); // the window still shows no unsaved changes
}

TEST_F(SyncEngineTest, AnotherComputerMergesWithoutWritingTheChangesAgain)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    const QString uid = a->newDocument(QStringLiteral("From A"))->uid();
    ASSERT_TRUE(a->save());

    ASSERT_TRUE(b->sync());
    auto* merged = b->record<DocumentSchema>(uid);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->title(), QStringLiteral("From A"));
    EXPECT_EQ(merged->integerValue(QStringLiteral("syncTime_")), 1);
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(a->clientId()), 1);

    // No echo: the merge is in B's store, and B wrote no transaction for it, also not on later saves.
    b->newDocument(QStringLiteral("From B"));
    ASSERT_TRUE(b->save());
    const QVariantList own = recordsOf(b->ownFolder(), 0);
    ASSERT_EQ(own.size(), 1);
    EXPECT_NE(own.first().toMap().value(QStringLiteral("_id")).toString(), uid);
    EXPECT_EQ(fileCount(b->ownFolder()), 1);

    ASSERT_TRUE(a->sync());
    EXPECT_EQ(fileCount(a->ownFolder()), 1);
}

TEST_F(SyncEngineTest, EqualVersionsEndWithTheValueOfTheClientThatSortsFirst)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = a->newDocument(QStringLiteral("base"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    // Both change the title at version 2, and each a key of its own.
    document->setValue(QStringLiteral("title"), QStringLiteral("title A"));
    document->setValue(QStringLiteral("notes"), QStringLiteral("notes A"));
    ASSERT_TRUE(a->save());
    auto* other = b->record<DocumentSchema>(uid);
    other->setValue(QStringLiteral("title"), QStringLiteral("title B"));
    other->setValue(QStringLiteral("reference"), QStringLiteral("ref B"));
    ASSERT_TRUE(b->save());

    ASSERT_TRUE(a->sync());
    ASSERT_TRUE(b->sync());
    const QString winner = a->clientId() < b->clientId() ? QStringLiteral("title A") : QStringLiteral("title B");
    for (Computer* computer : {a.get(), b.get()}) {
        auto* record = computer->record<DocumentSchema>(uid);
        EXPECT_EQ(record->title(), winner);
        EXPECT_EQ(record->stringValue(QStringLiteral("notes")), QStringLiteral("notes A"));
        EXPECT_EQ(record->stringValue(QStringLiteral("reference")), QStringLiteral("ref B"));
    }
}

// Two other computers write the same key at the same version; this computer reads them one after
// the other, in one order for record X and in the other for record Y, with a restart in between.
// Both records end with the value of the writer whose id sorts first, as on every other computer,
// although this computer's own id sorts before both writers'.
TEST_F(SyncEngineTest, EqualVersionsOfTwoOtherWritersSettleAlikeInEitherReadingOrder)
{
    auto b = makeComputer(QStringLiteral("b"));
    const QString first = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzy");
    const QString second = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz");
    ASSERT_LT(b->clientId(), first);
    const QString x = QStringLiteral("tierecordx0000000000000000");
    const QString y = QStringLiteral("tierecordy0000000000000000");
    auto write = [&](const QString& client, int index, const QString& uid, const QString& title) {
        const QVariantMap change{{QStringLiteral("_id"), uid},
                                 {QStringLiteral("_v"), 1},
                                 {QStringLiteral("_type"), QStringLiteral("doc")},
                                 {QStringLiteral("title"), title}};
        return writeFile(package + QStringLiteral("/transactions/") + client + QStringLiteral("/1/")
                             + QString::number(index) + QStringLiteral(".dat"),
                         encodeTransaction({change}, 100 + index));
    };
    ASSERT_TRUE(write(second, 0, x, QStringLiteral("second")));
    ASSERT_TRUE(write(first, 0, y, QStringLiteral("first")));
    ASSERT_TRUE(b->sync());
    EXPECT_EQ(b->record(x)->title(), QStringLiteral("second"));

    // The writers must come back from the stored bookkeeping, not from the engine's memory.
    b->close();
    b->open();
    ASSERT_TRUE(write(first, 1, x, QStringLiteral("first")));
    ASSERT_TRUE(write(second, 1, y, QStringLiteral("second")));
    ASSERT_TRUE(b->sync());
    EXPECT_EQ(b->record(x)->title(), QStringLiteral("first"));
    EXPECT_EQ(b->record(y)->title(), QStringLiteral("first"));

    auto c = makeComputer(QStringLiteral("c")); // reads all four files at once
    EXPECT_EQ(c->record(x)->title(), QStringLiteral("first"));
    EXPECT_EQ(c->record(y)->title(), QStringLiteral("first"));

    // A later edit here outranks both and carries this computer as the writer.
    b->record(x)->setValue(QStringLiteral("title"), QStringLiteral("from b"));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(c->sync());
    EXPECT_EQ(c->record(x)->title(), QStringLiteral("from b"));
}

// The save and the read pass may both start from one entry of a record and store it one after
// the other. Per key the stored bookkeeping keeps the higher version with its own writer; at one
// version from two writers it keeps the writer whose id sorts first, as the merge's tie does. Here
// the save stored first and carried the title it had read (v2 by this computer); the read pass had
// meanwhile settled the title's tie for another computer, whose value the record now holds.
TEST_F(SyncEngineTest, StoredBookkeepingKeepsTheWriterOfTheValueItKeeps)
{
    auto b = makeComputer(QStringLiteral("b"));
    const QString uid = QStringLiteral("bookkeeping000000000000000");
    const QString own = b->clientId();
    const QString before = QStringLiteral("0000000000000000000000000a");
    ASSERT_LT(before, own);

    SyncEntryHistory save{3, 0, {}};
    save.record({QStringLiteral("title")}, 2, own);
    save.record({QStringLiteral("notes"), QStringLiteral("reference")}, 3, own);
    save.record({QStringLiteral("date")}, 1, QString()); // from bookkeeping without writers
    b->engine->historyCache().store(uid, save);

    SyncEntryHistory read{2, 0, {}};
    read.record({QStringLiteral("title")}, 2, before);                                      // tie settled for `before`
    read.record({QStringLiteral("notes")}, 2, before);                                      // older: the save's stays
    read.record({QStringLiteral("date")}, 1, QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz")); // sorts after own
    const SyncEntryHistory merged = b->engine->historyCache().store(uid, read);
    EXPECT_EQ(merged.version, 3);
    EXPECT_EQ(merged.writerOf(QStringLiteral("title")), before);
    EXPECT_EQ(merged.versionOf(QStringLiteral("notes")), 3);
    EXPECT_EQ(merged.writerOf(QStringLiteral("notes")), own);
    EXPECT_FALSE(merged.writerOf(QStringLiteral("date"))); // taken as this computer's, which sorts first

    // A higher version brings its own writer, or none.
    SyncEntryHistory later{4, 0, {}};
    later.record({QStringLiteral("title")}, 4, QString());
    EXPECT_FALSE(b->engine->historyCache().store(uid, later).writerOf(QStringLiteral("title")));
}

TEST_F(SyncEngineTest, LaterEditWinsAndRenamedAttributesConverge)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = a->newDocument(QStringLiteral("x"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    // A archives twice (version 3), B un-archives once (version 2): A's later change holds on both.
    document->setValue(QStringLiteral("archived"), true);
    ASSERT_TRUE(a->save());
    document->setValue(QStringLiteral("currencyCode"), QStringLiteral("CHF"));
    document->setValue(QStringLiteral("archived"), false);
    ASSERT_TRUE(a->save());
    document->setValue(QStringLiteral("archived"), true);
    ASSERT_TRUE(a->save());
    b->record(uid)->setValue(QStringLiteral("archived"), false);
    ASSERT_TRUE(b->save());

    ASSERT_TRUE(b->sync());
    ASSERT_TRUE(a->sync());
    for (Computer* computer : {a.get(), b.get()}) {
        EXPECT_EQ(computer->record(uid)->value(QStringLiteral("archived")), QVariant(true));
        EXPECT_EQ(computer->record(uid)->stringValue(QStringLiteral("currencyCode")), QStringLiteral("CHF"));
    }
}

TEST_F(SyncEngineTest, TagsAddedOnTwoComputersAtOnceBothStay)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = a->newDocument(QStringLiteral("tagged"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    document->zqSetTag(QStringLiteral("tagfromaaaaaaaaaaaaaaaaaaa"), true);
    ASSERT_TRUE(a->save());
    b->record<DocumentSchema>(uid)->zqSetTag(QStringLiteral("tagfrombbbbbbbbbbbbbbbbbbb"), true);
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(a->sync());
    ASSERT_TRUE(b->sync());

    const QStringList expected{QStringLiteral("tagfromaaaaaaaaaaaaaaaaaaa"),
                               QStringLiteral("tagfrombbbbbbbbbbbbbbbbbbb")};
    for (Computer* computer : {a.get(), b.get()}) {
        QStringList tags = computer->record<DocumentSchema>(uid)->zqTagsUIDList();
        tags.sort();
        EXPECT_EQ(tags, expected);
    }

    // Removing one tag on B removes it on A too.
    b->record<DocumentSchema>(uid)->zqSetTag(expected.first(), false);
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(a->sync());
    EXPECT_EQ(a->record<DocumentSchema>(uid)->zqTagsUIDList(), QStringList{expected.last()});
}

TEST_F(SyncEngineTest, TaxDetailsMergePerRate)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = a->newDocument(QStringLiteral("receipt"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    document->zqSetTaxDetailWithPercent(19, Decimal::fromString(u"3.80"));
    ASSERT_TRUE(a->save());
    b->record<DocumentSchema>(uid)->zqSetTaxDetailWithPercent(7, Decimal::fromString(u"0.70"));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(a->sync());
    ASSERT_TRUE(b->sync());
    for (Computer* computer : {a.get(), b.get()}) {
        const auto details = computer->record<DocumentSchema>(uid)->zqTaxDetailsObject();
        EXPECT_EQ(details.size(), 2);
        EXPECT_EQ(details.value(QStringLiteral("19")), Decimal::fromString(u"3.80"));
        EXPECT_EQ(details.value(QStringLiteral("7")), Decimal::fromString(u"0.70"));
    }
}

TEST_F(SyncEngineTest, DeletionsTravelAsTheDeletedFlag)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* soft = a->newDocument(QStringLiteral("soft"));
    auto* hard = a->newDocument(QStringLiteral("hard"));
    const QString softUid = soft->uid();
    const QString hardUid = hard->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    soft->setZqIsDeleted(true);
    a->moc->deleteObject(hard);
    ASSERT_TRUE(a->save());
    const QVariantList records = recordsOf(a->ownFolder(), 1);
    ASSERT_EQ(records.size(), 2);
    // The removal comes first and carries exactly its four members.
    EXPECT_EQ(records.first().toMap().keys(), (QStringList{QStringLiteral("_deleted"), QStringLiteral("_id"),
                                                           QStringLiteral("_type"), QStringLiteral("_v")}));
    EXPECT_TRUE(a->removedDuplicates.contains(hardUid));

    // B edits the soft-deleted one at a lower version: the deletion holds, the title arrives.
    b->record(softUid)->setValue(QStringLiteral("notes"), QStringLiteral("late note"));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(b->sync());
    ASSERT_TRUE(a->sync());
    for (Computer* computer : {a.get(), b.get()}) {
        EXPECT_TRUE(computer->record(softUid)->zqIsDeleted());
        EXPECT_EQ(computer->record(softUid)->stringValue(QStringLiteral("notes")), QStringLiteral("late note"));
    }
    // A removed record stays as a deleted record on the other computer.
    ASSERT_NE(b->record(hardUid), nullptr);
    EXPECT_EQ(b->record(hardUid)->value(QStringLiteral("deleted_")), QVariant(true));
}

TEST_F(SyncEngineTest, RebuildFromThePackageGivesTheSameRecordsAndNoDeletedOnesBack)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* kept = a->newDocument(QStringLiteral("kept"));
    auto* removed = a->newDocument(QStringLiteral("removed"));
    const QString keptUid = kept->uid();
    const QString removedUid = removed->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());
    removed->setZqIsDeleted(true);
    ASSERT_TRUE(a->save());
    b->record(keptUid)->setValue(QStringLiteral("notes"), QStringLiteral("from b"));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(a->sync());
    ASSERT_TRUE(b->sync());

    // B's per-device folder goes; B starts over with a new client id.
    const QString oldClient = b->clientId();
    b->close();
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("b"))).removeRecursively());
    b->open();
    EXPECT_TRUE(b->engine->freshBuild());
    EXPECT_NE(b->clientId(), oldClient);
    ASSERT_TRUE(b->sync());
    EXPECT_FALSE(b->engine->freshBuild());
    EXPECT_EQ(b->finishLoadingCount, 2);

    ASSERT_NE(b->record(keptUid), nullptr);
    EXPECT_EQ(b->record(keptUid)->stringValue(QStringLiteral("notes")), QStringLiteral("from b"));
    EXPECT_TRUE(b->record(removedUid)->zqIsDeleted());
    EXPECT_EQ(b->record(keptUid)->integerValue(QStringLiteral("syncTime_")),
              a->record(keptUid)->integerValue(QStringLiteral("syncTime_")));
    EXPECT_EQ(fileCount(b->ownFolder()), 0);
}

// A status file copied in from another library or another place (a restored backup, a synced data
// folder) names another computer's client: taking it over would write that client's numbers again.
TEST_F(SyncEngineTest, StatusOfAnotherLibraryOrPlaceStartsAFreshBuildUnderANewClient)
{
    auto a = makeComputer(QStringLiteral("a"));
    a->newDocument(QStringLiteral("from a"));
    ASSERT_TRUE(a->save());
    const SyncStatus foreign = a->engine->statusCopy();
    ASSERT_EQ(foreign.localIndex, 1);

    Computer b(package, dir.filePath(QStringLiteral("b")));
    b.open();
    const QString statusFile = b.engine->statusFileUrl();
    b.close();

    const struct
    {
        const char* why;
        QString workspaceId;
        QString libraryUrl;
    } taken[] = {
        {"another library", zqUUID(), foreign.libraryUrl},
        {"another place", a->engine->workspaceId(), QStringLiteral("file:///elsewhere/Library.papyrant")},
    };
    for (const auto& c : taken) {
        QVariantMap copied = foreign.toJsonObject();
        copied.insert(QStringLiteral("workspaceId"), c.workspaceId);
        copied.insert(QStringLiteral("libraryUrl"), c.libraryUrl);
        ASSERT_TRUE(writeSyncStatusData(statusFile, jsonPrettyData(copied)));
        testsupport::LogCapture logs;
        b.open();
        EXPECT_TRUE(b.engine->freshBuild()) << c.why;
        EXPECT_NE(b.clientId(), foreign.localClientId) << c.why;
        EXPECT_EQ(b.engine->statusCopy().localIndex, 0) << c.why;
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Status belongs to another library"))) << c.why;
        EXPECT_TRUE(b.sync());
        b.close();
    }

    // This computer's own status stays valid, also one written before the workspace was recorded.
    b.open();
    const QString kept = b.clientId();
    b.close();
    QVariantMap old = parseJson(readFile(statusFile)).value_or(QVariant()).toMap();
    EXPECT_EQ(old.take(QStringLiteral("workspaceId")).toString(), a->engine->workspaceId());
    ASSERT_TRUE(writeSyncStatusData(statusFile, jsonPrettyData(old)));
    for (int round = 0; round < 2; ++round) {
        b.open();
        EXPECT_FALSE(b.engine->freshBuild()) << round;
        EXPECT_EQ(b.clientId(), kept) << round;
        b.close();
    }
    EXPECT_EQ(fileCount(a->ownFolder()), 1);
}

// New documents take the library's currency: when another computer changes it, a later read sets it.
TEST_F(SyncEngineTest, EveryReadThatChangesTheSettingsSetsTheDefaultCurrency)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* settings = a->moc->insertNewObject<SettingsSchema>(QStringLiteral("SettingsSchema"));
    settings->setPrimitiveValue(QStringLiteral("uid"), QString::fromUtf16(SettingsSchema::kSingletonUid));
    settings->setValue(QStringLiteral("sCurrency"), QStringLiteral("EUR"));
    ASSERT_TRUE(a->save());
    auto b = makeComputer(QStringLiteral("b"));
    const auto currencyOfB = [&] { return workspaceOf(b->moc.get())->defaultCurrency(); };
    EXPECT_EQ(currencyOfB(), QStringLiteral("EUR"));

    settings->setValue(QStringLiteral("sCurrency"), QStringLiteral("CHF"));
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());
    EXPECT_EQ(currencyOfB(), QStringLiteral("CHF"));
    EXPECT_EQ(b->finishLoadingCount, 1); // the opening is not completed again
}

// A rebuild writes past the main context. A record that context made before the first read ended
// (the settings record, say) must show the package's values afterwards, saved or not, and exist once.
TEST_F(SyncEngineTest, RebuildKeepsOneRecordForWhatTheMainContextMadeMeanwhile)
{
    const QString singleton = QString::fromUtf16(SettingsSchema::kSingletonUid);
    auto a = makeComputer(QStringLiteral("a"));
    auto* settings = a->moc->insertNewObject<SettingsSchema>(QStringLiteral("SettingsSchema"));
    settings->setPrimitiveValue(QStringLiteral("uid"), singleton);
    settings->setValue(QStringLiteral("sCurrency"), QStringLiteral("EUR"));
    a->newDocument(QStringLiteral("from a"));
    ASSERT_TRUE(a->save());

    for (const bool savedFirst : {true, false}) {
        SCOPED_TRACE(savedFirst ? "saved before the read" : "unsaved during the read");
        const QString name = savedFirst ? QStringLiteral("b") : QStringLiteral("c");
        Computer b(package, dir.filePath(name));
        b.open();
        ASSERT_TRUE(b.engine->freshBuild());
        auto* held = b.moc->insertNewObject<SettingsSchema>(QStringLiteral("SettingsSchema"));
        held->setPrimitiveValue(QStringLiteral("uid"), singleton);
        if (savedFirst) {
            ASSERT_TRUE(b.save());
        }
        QStringList posted;
        const int token = NotificationCenter::defaultCenter().addObserver(
            NOTIFICATION_shouldCheckDocumentCount, nullptr,
            [&posted](const Notification& n) { posted.append(n.name); });
        ASSERT_TRUE(b.sync());
        NotificationCenter::defaultCenter().removeObserver(token);

        EXPECT_FALSE(b.engine->freshBuild());
        EXPECT_EQ(held->stringValue(QStringLiteral("sCurrency")), QStringLiteral("EUR"));
        EXPECT_FALSE(b.moc->hasChanges());
        EXPECT_EQ(b.moc->zqCount(QStringLiteral("SettingsSchema")), 1);
        EXPECT_EQ(b.moc->zqCount(QStringLiteral("DocumentSchema")), 1);
        EXPECT_FALSE(posted.isEmpty());
    }
}

TEST_F(SyncEngineTest, RecordsWithoutKindWaitAsPendingChangesUntilTheirRecordExists)
{
    auto b = makeComputer(QStringLiteral("b"));
    const QString foreign = QStringLiteral("ffffffffffffffffffffffffff");
    const QString foreignFolder = package + QStringLiteral("/transactions/") + foreign;
    const QString uid = QStringLiteral("pendingdoc0000000000000000");
    const QVariantMap kindless{{QStringLiteral("_id"), uid},
                               {QStringLiteral("_v"), 2},
                               {QStringLiteral("notes"), QStringLiteral("came early")}};
    ASSERT_TRUE(writeFile(foreignFolder + QStringLiteral("/1/0.dat"), encodeTransaction({kindless}, 100)));
    ASSERT_TRUE(b->sync());
    EXPECT_EQ(b->record(uid), nullptr);
    EXPECT_EQ(b->engine->statusCopy().pendingChanges.value(uid).size(), 1);

    const QVariantMap creation{{QStringLiteral("_id"), uid},
                               {QStringLiteral("_v"), 1},
                               {QStringLiteral("_type"), QStringLiteral("doc")},
                               {QStringLiteral("title"), QStringLiteral("the record")}};
    ASSERT_TRUE(writeFile(foreignFolder + QStringLiteral("/1/1.dat"), encodeTransaction({creation}, 101)));
    ASSERT_TRUE(b->sync());
    ASSERT_NE(b->record(uid), nullptr);
    EXPECT_EQ(b->record(uid)->title(), QStringLiteral("the record"));
    EXPECT_EQ(b->record(uid)->stringValue(QStringLiteral("notes")), QStringLiteral("came early"));
    EXPECT_TRUE(b->engine->statusCopy().pendingChanges.isEmpty());

    // The pending list survives a restart when its record has still not come.
    const QString other = QStringLiteral("pendingdoc0000000000000001");
    ASSERT_TRUE(
        writeFile(foreignFolder + QStringLiteral("/1/2.dat"),
                  encodeTransaction({QVariantMap{{QStringLiteral("_id"), other}, {QStringLiteral("_v"), 1}}}, 102)));
    ASSERT_TRUE(b->sync());
    b->close();
    b->open();
    EXPECT_EQ(b->engine->statusCopy().pendingChanges.value(other).size(), 1);
}

TEST_F(SyncEngineTest, MergeNeverTakesIdentityBookkeepingOrThisComputersSettings)
{
    auto b = makeComputer(QStringLiteral("b"));
    const QString foreignFolder = package + QStringLiteral("/transactions/ffffffffffffffffffffffffff");
    const QString uid = QStringLiteral("targetdoc00000000000000000");
    const QVariantMap change{{QStringLiteral("_id"), uid},
                             {QStringLiteral("_v"), 1},
                             {QStringLiteral("_type"), QStringLiteral("doc")},
                             {QStringLiteral("uid"), QStringLiteral("hijacked")},
                             {QStringLiteral("syncTime_"), 999},
                             {QStringLiteral("title"), QStringLiteral("ok")}};
    const QVariantMap local{{QStringLiteral("_id"), syncDeviceId()},
                            {QStringLiteral("_v"), 1},
                            {QStringLiteral("_type"), QStringLiteral("local")},
                            {QStringLiteral("lReportTitle"), QStringLiteral("from elsewhere")}};
    ASSERT_TRUE(writeFile(foreignFolder + QStringLiteral("/1/0.dat"), encodeTransaction({change, local}, 100)));
    ASSERT_TRUE(b->sync());
    ASSERT_NE(b->record(uid), nullptr);
    EXPECT_EQ(b->record(uid)->uid(), uid);
    EXPECT_EQ(b->record(uid)->integerValue(QStringLiteral("syncTime_")), 1);
    EXPECT_EQ(b->record(uid)->title(), QStringLiteral("ok"));
    EXPECT_EQ(b->record(syncDeviceId()), nullptr);
}

TEST_F(SyncEngineTest, UnsavedLocalEditGoesOutAloneWhenAMergeSavesTheSameRecord)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* document = a->newDocument(QStringLiteral("shared"));
    const QString uid = document->uid();
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());
    b->record(uid)->setValue(QStringLiteral("title"), QStringLiteral("title from B"));
    ASSERT_TRUE(b->save());

    // A's edit is still unsaved when B's change is merged; the read saves both, and only A's own
    // key becomes A's transaction.
    document->setValue(QStringLiteral("notes"), QStringLiteral("note from A"));
    ASSERT_TRUE(a->sync());
    EXPECT_EQ(document->title(), QStringLiteral("title from B"));
    const QVariantMap own = onlyRecord(recordsOf(a->ownFolder(), 1));
    EXPECT_EQ(own.value(QStringLiteral("notes")).toString(), QStringLiteral("note from A"));
    EXPECT_FALSE(own.contains(QStringLiteral("title")));
    EXPECT_EQ(own.value(QStringLiteral("_v")).toLongLong(), 3);

    ASSERT_TRUE(b->sync());
    EXPECT_EQ(b->record(uid)->stringValue(QStringLiteral("notes")), QStringLiteral("note from A"));
    EXPECT_EQ(fileCount(b->ownFolder()), 1);
}

// A refresh queued for the main thread runs after its library is gone (a later library's closing
// runs the loop while the engine still stands): it leaves the library alone.
TEST_F(SyncEngineTest, ARefreshQueuedBeforeItsLibraryWentDoesNotTouchIt)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("shown"));
    ASSERT_TRUE(a->save());
    a->settle();
    const int cleared = a->changeCountCleared;
    document->setValue(QStringLiteral("title"), QStringLiteral("renamed"));
    a->moc->processPendingChanges();
    a->alive.reset();
    testsupport::pumpFor(50);
    EXPECT_EQ(a->changeCountCleared, cleared);
}

// A read whose library closed while it ran (a damaged last file keeps the first read long) ends
// without touching the library: neither its unsaved mark nor the end of its loading, though the
// read itself is still held by its operation.
TEST_F(SyncEngineTest, AReadThatOutlivesItsLibraryLeavesItAlone)
{
    auto a = std::make_unique<Computer>(package, dir.filePath(QStringLiteral("a")));
    a->open();
    a->alive.reset();
    EXPECT_TRUE(a->sync());
    EXPECT_EQ(a->changeCountCleared, 0);
    EXPECT_EQ(a->finishLoadingCount, 0);
}

// The library goes (its owner lets go) while the first read reads its settings on the sync queue:
// the read's hold on it is then the last, and the library must still end on the main thread, not on
// the sync queue's, where tearing it down would race the main thread over its parts.
class ComputerLeftDuringRead : public Computer
{
public:
    using Computer::Computer;
    void readSettingsForMigration() override
    {
        readOnMain = isMainThread();
        alive.reset();
    }
    bool readOnMain = true;
};

TEST_F(SyncEngineTest, ALibraryLetGoDuringItsFirstReadEndsOnTheMainThread)
{
    ComputerLeftDuringRead a(package, dir.filePath(QStringLiteral("a")));
    a.open();
    std::atomic<int> ended{0}; // 1: on the main thread, 2: elsewhere
    a.alive = std::shared_ptr<int>(new int(0), [&ended](int* p) {
        ended = isMainThread() ? 1 : 2;
        delete p;
    });
    EXPECT_TRUE(a.sync());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ended.load() != 0; }));
    EXPECT_FALSE(a.readOnMain);
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(a.finishLoadingCount, 0);
}

TEST_F(SyncEngineTest, ChangeEventsPostTheRefreshesTheirKeysNeed)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("shown"));
    ASSERT_TRUE(a->save());
    a->settle();

    QStringList posted;
    QList<int> tokens;
    for (const QString& name :
         {NOTIFICATION_shouldUpdateTree, NOTIFICATION_shouldUpdateBadge, NOTIFICATION_shouldUpdatePDFView,
          NOTIFICATION_shouldUpdateTableCell, NOTIFICATION_shouldCheckDocumentCount, NOTIFICATION_shouldUpdateView})
        tokens.append(NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [&posted](const Notification& n) { posted.append(n.name); }));
    const struct
    {
        const char* key;
        QVariant value;
        QStringList expected;
    } cases[] = {
        {"title", QStringLiteral("renamed"), {NOTIFICATION_shouldUpdatePDFView}},
        {"statusCode", qint64(3), {NOTIFICATION_shouldUpdateTableCell}},
        {"deleted_",
         true,
         {NOTIFICATION_shouldUpdateTree, NOTIFICATION_shouldUpdateBadge, NOTIFICATION_shouldCheckDocumentCount,
          NOTIFICATION_shouldUpdateView}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        posted.clear();
        const int cleared = a->changeCountCleared;
        document->setValue(QString::fromLatin1(c.key), c.value);
        a->moc->processPendingChanges();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return a->changeCountCleared > cleared; }));
        EXPECT_EQ(posted, c.expected);
    }
    // statusCode alone is never sent: the save writes no transaction for it.
    const qint64 before = a->engine->statusCopy().localIndex;
    document->setValue(QStringLiteral("statusCode"), qint64(4));
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->engine->statusCopy().localIndex, before + 1); // the title and deletion from above
    EXPECT_FALSE(onlyRecord(recordsOf(a->ownFolder(), before)).contains(QStringLiteral("statusCode")));
    for (int token : tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

// The notices of changes that the main context's next save reports carry their origin, so that the
// window, which follows those saves itself, does not read the library again for each edit or imported
// document. Records another context stored, which no save of the main context reports, and a
// library-wide setting (it may change every row) carry none.
TEST_F(SyncEngineTest, RefreshNoticesOfChangesTheNextSaveReportsSaySo)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto* document = a->newDocument(QStringLiteral("edited"));
    auto* settings = a->moc->insertNewObject<SettingsSchema>(QStringLiteral("SettingsSchema"));
    settings->setPrimitiveValue(QStringLiteral("uid"), QString::fromUtf16(SettingsSchema::kSingletonUid));
    ASSERT_TRUE(a->save());
    a->settle();
    QStringList posted;
    QList<int> tokens;
    for (const QString& name :
         {NOTIFICATION_shouldUpdateTree, NOTIFICATION_shouldUpdateBadge, NOTIFICATION_shouldUpdateView})
        tokens.append(NotificationCenter::defaultCenter().addObserver(name, nullptr, [&posted](const Notification& n) {
            const bool origin = n.value.metaType() == QMetaType::fromType<ChangeOrigin>();
            posted.append(n.name
                          + (origin              ? u' ' + changeOriginName(n.value.value<ChangeOrigin>())
                             : n.value.isValid() ? QStringLiteral(" ?")
                                                 : QString()));
        }));
    const QStringList documentNotices = {NOTIFICATION_shouldUpdateTree, NOTIFICATION_shouldUpdateBadge,
                                         NOTIFICATION_shouldUpdateView};
    const auto marked = [&](const QString& mark) {
        QStringList names;
        for (const QString& name : documentNotices)
            names.append(mark.isEmpty() ? name : name + u' ' + mark);
        return names;
    };
    bool archived = false;
    const auto archive = [&](ManagedObjectContext& context) {
        archived = !archived;
        BaseSchema::zqGetRecord<DocumentSchema>(&context, document->uid())
            ->setValue(QStringLiteral("archived"), archived);
    };
    const struct
    {
        const char* what;
        std::function<void()> change;
        QStringList expected;
    } cases[] = {
        {"an import's",
         [&] {
             a->moc->setChangeOrigin(ChangeOrigin::Import);
             archive(*a->moc);
             a->moc->setChangeOrigin(ChangeOrigin::LocalEdit);
         },
         marked(changeOriginName(ChangeOrigin::Import))},
        {"a user's", [&] { archive(*a->moc); }, marked(changeOriginName(ChangeOrigin::LocalEdit))},
        {"stored by another context",
         [&] {
             const ManagedObjectContextPtr other = a->moc->zqPrivateMOC();
             other->performAndWait([&] {
                 archive(*other);
                 ASSERT_TRUE(other->saveDirectlyToStore());
             });
         },
         marked(QString())},
        {"a library-wide setting",
         [&] { settings->setValue(QStringLiteral("sShowPayment"), true); },
         {NOTIFICATION_shouldUpdateView}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(a->save());
        a->settle();
        QCoreApplication::processEvents();
        posted.clear();
        const int cleared = a->changeCountCleared;
        c.change();
        a->moc->processPendingChanges();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return a->changeCountCleared > cleared; }));
        EXPECT_EQ(posted, c.expected);
    }
    for (int token : tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(SyncEngineTest, ReadPositionsWaitForTheSaveOfWhatWasRead)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    const QString uid = a->newDocument(QStringLiteral("read twice"))->uid();
    ASSERT_TRUE(a->save());

    // A pass whose merge is thrown away (as when the save fails or the program stops) moves
    // nothing in the status, so the next read takes the same file again.
    SyncReadResult result;
    auto engine = b->engine;
    auto moc = b->moc;
    ASSERT_TRUE(testsupport::runOnWorker([&] {
        const ManagedObjectContextPtr child = moc->zqPrivateMOC();
        child->performAndWait([&] { result = engine->applyRemoteChanges(*child); });
    }));
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.appliedChanges, 1);
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(a->clientId()), 0);
    b->engine->historyCache().clear();
    EXPECT_EQ(b->record(uid), nullptr);

    ASSERT_TRUE(b->sync());
    ASSERT_NE(b->record(uid), nullptr);
    EXPECT_EQ(b->engine->statusCopy().remoteClientIndex.value(a->clientId()), 1);
}

// A cloned disk (the same machine id) or a per-device folder restored from a backup: nothing in
// the status tells the copy from the original, but the client folder shows that the original wrote
// on after the copy was taken. The copy becomes a client of its own; each computer then has what
// the other wrote, before and after.
TEST_F(SyncEngineTest, AClonedPerDeviceFolderWithTheSameMachineIdStartsAFreshClient)
{
    const QString firstHome = dir.filePath(QStringLiteral("first"));
    const QString cloneHome = dir.filePath(QStringLiteral("clone"));
    Computer first(package, firstHome);
    first.open();
    ASSERT_TRUE(first.sync());
    first.newDocument(QStringLiteral("before the copy"));
    ASSERT_TRUE(first.save());
    const QString firstClient = first.clientId();
    first.close();
    ASSERT_TRUE(copyFolder(firstHome, cloneHome));

    // The original goes on writing before the clone starts.
    first.open();
    EXPECT_EQ(first.clientId(), firstClient);
    const QString afterCopy = first.newDocument(QStringLiteral("after the copy"))->uid();
    ASSERT_TRUE(first.save());

    Computer clone(package, cloneHome); // the same computer id as the first
    {
        testsupport::LogCapture logs;
        clone.open();
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Another computer writes as client")));
    }
    EXPECT_TRUE(clone.engine->freshBuild());
    EXPECT_NE(clone.clientId(), firstClient);
    ASSERT_TRUE(clone.sync());
    EXPECT_NE(clone.record(afterCopy), nullptr);

    const QString fromFirst = first.newDocument(QStringLiteral("from the first"))->uid();
    const QString fromClone = clone.newDocument(QStringLiteral("from the clone"))->uid();
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(clone.save());
    ASSERT_TRUE(first.sync());
    ASSERT_TRUE(clone.sync());
    EXPECT_NE(first.record(fromClone), nullptr);
    EXPECT_NE(clone.record(fromFirst), nullptr);

    // The original restarting on its own status is no second writer.
    first.close();
    first.open();
    EXPECT_FALSE(first.engine->freshBuild());
    EXPECT_EQ(first.clientId(), firstClient);
}

// A clone started at the same time as its original: neither has written past the other when they
// start, so both begin as the one client. The clone finds the number it would write taken by the
// original's transaction and goes on at once as a client of its own, sending again what it sent as
// the shared client; each reads what the other wrote while both still run, and the original, whose
// mark is still the shared client's, stays that client.
TEST_F(SyncEngineTest, AClonedComputerStartedWithItsOriginalBecomesAClientOfItsOwnAtOnce)
{
    const QString firstHome = dir.filePath(QStringLiteral("first"));
    const QString cloneHome = dir.filePath(QStringLiteral("clone"));
    Computer first(package, firstHome);
    first.open();
    ASSERT_TRUE(first.sync());
    first.newDocument(QStringLiteral("before the copy"));
    ASSERT_TRUE(first.save());
    const QString shared = first.clientId();
    const QString sharedFolder = package + QStringLiteral("/transactions/") + shared;
    first.close();
    ASSERT_TRUE(copyFolder(firstHome, cloneHome));
    const int sharedFiles = fileCount(sharedFolder);

    Computer clone(package, cloneHome);
    first.open();
    clone.open();
    ASSERT_EQ(clone.clientId(), shared);
    const QString fromFirst = first.newDocument(QStringLiteral("from the first"))->uid();
    ASSERT_TRUE(first.save());
    const QString fromClone = clone.newDocument(QStringLiteral("from the clone"))->uid();
    {
        testsupport::LogCapture logs;
        ASSERT_TRUE(clone.save());
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Another computer writes as client ") + shared));
    }
    EXPECT_NE(clone.clientId(), shared);
    EXPECT_TRUE(clone.clientId().startsWith(shared));
    EXPECT_EQ(clone.ownFolder(), package + QStringLiteral("/transactions/") + clone.clientId());
    const QString againFromFirst = first.newDocument(QStringLiteral("again from the first"))->uid();
    ASSERT_TRUE(first.save());
    EXPECT_EQ(first.clientId(), shared);
    // Nothing of the clone's was written as the shared client, nothing there was replaced.
    EXPECT_EQ(fileCount(sharedFolder), sharedFiles + 2);
    EXPECT_EQ(fileCount(clone.ownFolder()), 1);

    ASSERT_TRUE(first.sync());
    ASSERT_TRUE(clone.sync());
    for (const QString& uid : {fromFirst, fromClone, againFromFirst}) {
        EXPECT_NE(first.record(uid), nullptr) << uid.toStdString();
        EXPECT_NE(clone.record(uid), nullptr) << uid.toStdString();
    }
    // Neither needs to start afresh.
    first.close();
    clone.close();
    first.open();
    clone.open();
    EXPECT_FALSE(first.engine->freshBuild());
    EXPECT_FALSE(clone.engine->freshBuild());
    EXPECT_NE(first.clientId(), clone.clientId());
}

// A home copied or restored onto a second computer brings the per-device folder along, with the
// package at the same path there: the second computer must not go on as the first one's client, or
// both write the same transaction numbers and each misses what the other writes.
TEST_F(SyncEngineTest, PerDeviceFolderCopiedOntoAnotherComputerStartsAFreshClient)
{
    const QString firstHome = dir.filePath(QStringLiteral("first"));
    const QString secondHome = dir.filePath(QStringLiteral("second"));
    Computer first(package, firstHome);
    first.computerId = QStringLiteral("first-computer");
    first.open();
    ASSERT_TRUE(first.sync());
    first.newDocument(QStringLiteral("before the copy"));
    ASSERT_TRUE(first.save());
    const QString firstClient = first.clientId();
    first.close();
    ASSERT_TRUE(copyFolder(firstHome, secondHome));

    Computer second(package, secondHome);
    second.computerId = QStringLiteral("second-computer");
    {
        testsupport::LogCapture logs;
        second.open();
        EXPECT_TRUE(logs.contains(QStringLiteral("#sync Status belongs to another computer")));
    }
    EXPECT_TRUE(second.engine->freshBuild());
    EXPECT_NE(second.clientId(), firstClient);
    ASSERT_TRUE(second.sync());
    first.open();
    EXPECT_FALSE(first.engine->freshBuild());
    EXPECT_EQ(first.clientId(), firstClient);

    // Both edit at once; each gets the other's document.
    const QString fromFirst = first.newDocument(QStringLiteral("from the first"))->uid();
    const QString fromSecond = second.newDocument(QStringLiteral("from the second"))->uid();
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(second.save());
    ASSERT_TRUE(first.sync());
    ASSERT_TRUE(second.sync());
    EXPECT_NE(first.record(fromSecond), nullptr);
    EXPECT_NE(second.record(fromFirst), nullptr);

    // A status written before the computer was recorded is this computer's from now on.
    second.close();
    QString secondStatus;
    for (QDirIterator it(secondHome, {QStringLiteral("status-5.json")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        secondStatus = it.next();
    QVariantMap old = parseJson(readFile(secondStatus)).value_or(QVariant()).toMap();
    EXPECT_EQ(old.take(QStringLiteral("computer")).toString(), QStringLiteral("second-computer"));
    ASSERT_TRUE(writeSyncStatusData(secondStatus, jsonPrettyData(old)));
    const QString secondClient = old.value(QStringLiteral("localClientId")).toString();
    second.open();
    EXPECT_FALSE(second.engine->freshBuild());
    EXPECT_EQ(second.clientId(), secondClient);
    ASSERT_TRUE(second.sync());
    EXPECT_EQ(parseJson(readFile(secondStatus)).value_or(QVariant()).toMap().value(QStringLiteral("computer")),
              QVariant(QStringLiteral("second-computer")));
}

// A cloud folder delivers a package's files in any order: transactions can be there before the
// identity file. Such a package is not complete yet; a new identity written over it would split the
// library, and the computers would rebuild under new client ids.
TEST_F(SyncEngineTest, PackageWhoseIdentityHasNotArrivedYetIsWaitedFor)
{
    auto a = makeComputer(QStringLiteral("a"));
    a->newDocument(QStringLiteral("written before the copy"));
    ASSERT_TRUE(a->save());
    const QString workspace = a->engine->workspaceId();
    const QByteArray identity = readFile(infoFileURL(package));

    // Another computer's copy: everything but the identity file has arrived.
    const QString copy = dir.filePath(QStringLiteral("copy/Library.papyrant"));
    ASSERT_TRUE(copyFolder(package + QStringLiteral("/transactions"), copy + QStringLiteral("/transactions")));
    EXPECT_TRUE(syncPackageAwaitsIdentity(copy));
    Computer b(copy, dir.filePath(QStringLiteral("b")));
    EXPECT_THROW(b.open(), XLogThrowException);
    EXPECT_FALSE(QFileInfo::exists(infoFileURL(copy)));
    // An identity file that is there but cannot be read yet is not written over either.
    ASSERT_TRUE(writeFile(infoFileURL(copy), identity.left(identity.size() / 2)));
    EXPECT_THROW(b.open(), XLogThrowException);
    EXPECT_EQ(readFile(infoFileURL(copy)), identity.left(identity.size() / 2));

    // Once it is complete, the library opens as the same library.
    ASSERT_TRUE(writeFile(infoFileURL(copy), identity));
    EXPECT_FALSE(syncPackageAwaitsIdentity(copy));
    b.open();
    EXPECT_EQ(b.engine->workspaceId(), workspace);
    ASSERT_TRUE(b.sync());
    EXPECT_EQ(b.engine->statusCopy().readPosition(a->clientId()), 1);

    // A package that holds nothing yet still gets its identity.
    const QString empty = dir.filePath(QStringLiteral("empty/Library.papyrant"));
    QDir().mkpath(empty + QStringLiteral("/transactions/.hidden-by-the-cloud-client"));
    EXPECT_FALSE(syncPackageAwaitsIdentity(empty));
    Computer c(empty, dir.filePath(QStringLiteral("c")));
    c.open();
    EXPECT_TRUE(readInfoFile(empty).ok());
}

// A record removed from the store (deleted for good) reaches the other computers as the deleted
// flag, and they keep it as a deleted record, as a rebuild from the package does. The computer that
// removed it keeps the same deleted record, so that all agree, also after a later change of it made
// elsewhere.
TEST_F(SyncEngineTest, RecordRemovedOnOneComputerIsTheSameDeletedRecordEverywhere)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(a->moc.get(), {}, QStringLiteral("travel"));
    const QString uid = tag->uid();
    ASSERT_TRUE(a->save());
    tag->setZqIsArchived(true); // in the trash
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());
    a->moc->deleteObject(a->record(uid));
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());

    // B renames it meanwhile, after the removal: the rename arrives at A too.
    b->record(uid)->setValue(QStringLiteral("title"), QStringLiteral("trips"));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(a->sync());

    auto c = makeComputer(QStringLiteral("c")); // reads the whole package
    for (Computer* computer : {a.get(), b.get(), c.get()}) {
        SCOPED_TRACE(computer == a.get() ? "a" : computer == b.get() ? "b" : "c");
        const BaseSchema* record = computer->record(uid);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->zqIsDeleted());
        EXPECT_TRUE(record->zqIsArchived());
        EXPECT_EQ(record->stringValue(QStringLiteral("title")), QStringLiteral("trips"));
        EXPECT_EQ(record->integerValue(QStringLiteral("syncTime_")),
                  b->record(uid)->integerValue(QStringLiteral("syncTime_")));
    }
    EXPECT_EQ(a->moc->zqCount(QStringLiteral("TagSchema")), b->moc->zqCount(QStringLiteral("TagSchema")));
}
