#include "StoreFixture.h"

// The store keeps the statements it prepared for re-use, but only the most recently used ones:
// IN lists of many lengths each make a statement of their own and must not pile up.
class StatementCache : public StoreFixture
{
protected:
    std::optional<qint64> countWhere(const QString& format, const QVariantList& arguments = {})
    {
        PersistentStore::Query q{
            model->entity(QStringLiteral("DocumentSchema")), Predicate::parse(format, arguments), {}, 0, 0, true};
        const auto n = store->count(q);
        return n ? std::optional<qint64>(*n) : std::nullopt;
    }

    static QStringList uids(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list.append(QStringLiteral("u%1").arg(i));
        return list;
    }
};

TEST_F(StatementCache, KeepsTheMostRecentlyUsedStatementsUpToItsBound)
{
    insertDoc(main, QStringLiteral("u0"), QStringLiteral("kept"));
    ASSERT_TRUE(main->save());
    const qsizetype bound = PersistentStore::MaxCachedStatements;
    const QString often = QStringLiteral("title == 'kept'");

    for (int length = 1; length <= 3 * bound; ++length) {
        ASSERT_EQ(countWhere(QStringLiteral("uid IN %@"), {uids(length)}), 1) << length;
        if (length % 10 == 0) {
            ASSERT_EQ(countWhere(often), 1);
        }
        ASSERT_LE(store->statementCacheStats().cached, bound) << length;
    }
    EXPECT_EQ(store->statementCacheStats().cached, bound);

    // The statement used all along was never dropped: running it prepares nothing.
    const qint64 prepared = store->statementCacheStats().prepared;
    ASSERT_EQ(countWhere(often), 1);
    EXPECT_EQ(store->statementCacheStats().prepared, prepared);
    // One dropped long ago is prepared anew and still answers.
    ASSERT_EQ(countWhere(QStringLiteral("uid IN %@"), {uids(1)}), 1);
    EXPECT_EQ(store->statementCacheStats().prepared, prepared + 1);
    EXPECT_EQ(store->statementCacheStats().cached, bound);

    // The inserts, updates and deletions of a save still work after all that eviction.
    insertDoc(main, QStringLiteral("u1"));
    main->zqFetch(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("uid == 'u0'")))
        .value(0)
        ->setValue(QStringLiteral("title"), QStringLiteral("changed"));
    ASSERT_TRUE(main->save());
    EXPECT_EQ(countOnDisk(QStringLiteral("uid IN {'u0', 'u1'}")), 2);
    EXPECT_EQ(countOnDisk(QStringLiteral("title == 'changed'")), 1);
}
