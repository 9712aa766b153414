#include "StoreFixture.h"

#include <sqlite3.h>

// A count through a whole table fills the connection's page cache; releasing the cached pages
// gives that memory back, and the store answers as before (the pages are read from the file).
class CachedPages : public StoreFixture
{
protected:
    qint64 countWhere(const QString& format)
    {
        PersistentStore::Query q{
            model->entity(QStringLiteral("DocumentSchema")), Predicate::parse(format), {}, 0, 0, true};
        return store->count(q).value_or(-1);
    }
};

TEST_F(CachedPages, ReleasingGivesBackWhatAScanCachedAndTheStoreStillAnswers)
{
    const QString text = QString(2000, u'x');
    for (int i = 0; i < 2000; ++i)
        insertDoc(main, QStringLiteral("u%1").arg(i), text + QString::number(i));
    ASSERT_TRUE(main->save());
    store->releaseCachedPages();

    const qint64 beforeScan = sqlite3_memory_used();
    ASSERT_EQ(countWhere(QStringLiteral("title ENDSWITH '1999'")), 1);
    const qint64 scanned = sqlite3_memory_used();
    // The table holds about 4 MB of titles; most of it went through the cache.
    ASSERT_GT(scanned - beforeScan, 2 * 1024 * 1024);

    store->releaseCachedPages();
    EXPECT_LT(sqlite3_memory_used() - beforeScan, (scanned - beforeScan) / 4);
    EXPECT_EQ(countWhere(QStringLiteral("title ENDSWITH '1999'")), 1);
    EXPECT_EQ(countWhere(QStringLiteral("title ENDSWITH '7'")), 200);
}
