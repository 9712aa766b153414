#include "StoreFixture.h"

namespace {

using SideEntry = PersistentStore::SideEntry;

class SideEntries : public StoreFixture
{
protected:
    // Each save of `context` that reaches its will-save observers hands over one entry, numbered
    // from `first`; whether the context took it is noted.
    void handOverOnEachSave(ManagedObjectContext& context, qint64 first)
    {
        next = first;
        context.addObserver(ContextEvent::WillSave, [this](ManagedObjectContext& saving, const ChangeSet&) {
            const qint64 sequence = next++;
            taken.append(saving.addSideEntryToSave({sequence, 0, "entry " + QByteArray::number(sequence)}));
        });
    }

    // The side entries a fresh store on the same file finds.
    QList<SideEntry> onDisk()
    {
        auto other = PersistentStore::open(dbPath(), model);
        if (!other) {
            ADD_FAILURE() << other.error().description.toStdString();
            return {};
        }
        auto entries = (*other)->sideEntries();
        if (!entries) {
            ADD_FAILURE() << entries.error().description.toStdString();
            return {};
        }
        return *entries;
    }

    static QList<qint64> sequencesOf(const QList<SideEntry>& entries)
    {
        QList<qint64> sequences;
        for (const SideEntry& entry : entries)
            sequences.append(entry.sequence);
        return sequences;
    }

    qint64 next = 0;
    QList<bool> taken;
};

} // namespace

TEST_F(SideEntries, GoIntoTheFileWithTheirSaveAndOnlyWithIt)
{
    handOverOnEachSave(*main, 1);
    insertDoc(main, QStringLiteral("doc-1"));
    ASSERT_TRUE(main->save());
    // Written ahead, the save finishes the streamed transaction: the entry goes with it.
    insertDoc(main, QStringLiteral("doc-2"));
    main->writeInsertedAhead();
    ASSERT_TRUE(main->save());
    EXPECT_EQ(taken, QList<bool>({true, true}));
    QList<SideEntry> entries = onDisk();
    ASSERT_EQ(sequencesOf(entries), QList<qint64>({1, 2}));
    EXPECT_EQ(entries[1].data, QByteArray("entry 2"));
    EXPECT_EQ(entries[1].state, 0);

    // A second store on the file gives its new document the key of this store's next one, so
    // this store's save fails: neither its record nor its entry is in the file.
    auto opened = PersistentStore::open(dbPath(), model);
    ASSERT_TRUE(opened);
    auto otherMain = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, *opened);
    const qint64 theirs = insertDoc(otherMain, QStringLiteral("elsewhere"))->objectID().key();
    ASSERT_TRUE(otherMain->save());
    ASSERT_EQ(insertDoc(main, QStringLiteral("doc-3"))->objectID().key(), theirs);
    EXPECT_FALSE(main->save());
    EXPECT_EQ(taken.size(), 3);
    EXPECT_EQ(sequencesOf(onDisk()), QList<qint64>({1, 2}));
    EXPECT_EQ(countOnDisk(QStringLiteral("uid == %@"), {QStringLiteral("doc-3")}), 0);

    // Nothing is taken outside a save, nor by a save that goes to a parent.
    EXPECT_FALSE(main->addSideEntryToSave({9, 0, "outside"}));
    auto child = main->zqPrivateMOC();
    child->performAndWait([&] {
        handOverOnEachSave(*child, 10);
        insertDoc(child, QStringLiteral("doc-4"));
        ASSERT_TRUE(child->save());
    });
    EXPECT_EQ(taken.size(), 4);
    EXPECT_FALSE(taken.last());
    EXPECT_EQ(sequencesOf(onDisk()), QList<qint64>({1, 2}));
}

TEST_F(SideEntries, AreMarkedRemovedAndReadBackByTheirCaller)
{
    ASSERT_TRUE(store->apply({}, {{5, 0, "five"}, {3, 0, "three"}, {4, 0, "four"}}));
    ASSERT_TRUE(store->markSideEntries({3, 5}, 1));
    ASSERT_TRUE(store->markSideEntries({4}, 0, true));
    reopen();

    auto entries = store->sideEntries(false);
    ASSERT_TRUE(entries);
    ASSERT_EQ(sequencesOf(*entries), QList<qint64>({3, 5}));
    EXPECT_EQ((*entries)[0].state, 1);
    EXPECT_TRUE((*entries)[0].data.isEmpty());
    EXPECT_EQ(store->sideEntryData(5).value_or(std::nullopt), std::optional<QByteArray>("five"));
    auto missing = store->sideEntryData(4);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    // A streamed write holds the file: marking fails at once instead of waiting, and works after.
    auto stream = store->startStreamedWrite();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(store->markSideEntries({3}, 2));
    ASSERT_TRUE(stream->finish({}, {{6, 0, "six"}}));
    ASSERT_TRUE(store->markSideEntries({3}, 2));
    entries = store->sideEntries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(sequencesOf(*entries), QList<qint64>({3, 5, 6}));
    EXPECT_EQ((*entries)[0].state, 2);
    EXPECT_EQ((*entries)[2].data, QByteArray("six"));
}
