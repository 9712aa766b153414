// A fresh build writes its records straight into an empty store, by a way of its own; a computer
// that was already open reads the same files through the usual merge and save. Both must end with
// the same store, row by row.
#include "SyncEngineFixture.h"

#include "model/ContactSchema.h"
#include "model/TagSchema.h"

#include "foundation/Decimal.h"

#include <QDateTime>
#include <QTimeZone>

#include <sqlite3.h>

#include <map>

namespace synctest {
namespace {

// Every table of a store file: its rows by uid, each row its columns' values as text (the type
// kept, so that an integer and a text of the same digits differ). The key column Z_PK is left out:
// the two ways may number the rows differently, and records refer to each other by uid.
using Row = std::map<std::string, std::string>;
using Table = std::map<std::string, Row>;
using Store = std::map<std::string, Table>;

Store readStore(const QString& path)
{
    Store store;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        sqlite3_close(db);
        return store;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& name : tables) {
        Table& table = store[name];
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            Row row;
            std::string uid;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const std::string column = sqlite3_column_name(s, c);
                const int type = sqlite3_column_type(s, c);
                std::string text = std::to_string(type) + ':';
                if (type != SQLITE_NULL)
                    text.append(static_cast<const char*>(sqlite3_column_blob(s, c)),
                                std::size_t(sqlite3_column_bytes(s, c)));
                if (column == "uid")
                    uid = text;
                if (column != "Z_PK")
                    row[column] = text;
            }
            EXPECT_FALSE(table.count(uid)) << "two rows of " << uid << " in " << name;
            table[uid] = row;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return store;
}

// Reports every difference, not only the first: a fault shows in which kind of value it lies.
void expectSameStores(const Store& usual, const Store& fresh)
{
    for (const auto& [name, table] : usual) {
        const auto other = fresh.find(name);
        if (other == fresh.end()) {
            ADD_FAILURE() << "table " << name << " missing from the fresh build";
            continue;
        }
        EXPECT_EQ(table.size(), other->second.size()) << "rows of " << name;
        for (const auto& [uid, row] : table) {
            const auto match = other->second.find(uid);
            if (match == other->second.end()) {
                ADD_FAILURE() << name << " " << uid << " missing from the fresh build";
                continue;
            }
            for (const auto& [column, value] : row)
                EXPECT_EQ(value, match->second.at(column)) << name << " " << uid << " " << column;
        }
    }
    EXPECT_EQ(usual.size(), fresh.size());
}

class SyncFreshBuildTest : public SyncEngineTest
{
};

// A library written by three computers: records of several kinds, documents that name a contact,
// a category and tags, tax details, values of several types, edits, a key written by two computers
// at the same version, records removed and records marked deleted, a record changed again after
// its removal, and a record kept as a pending change until its kind arrives.
TEST_F(SyncFreshBuildTest, WritesTheSameStoreAsTheUsualMerge)
{
    auto a = makeComputer(QStringLiteral("a"));
    auto b = makeComputer(QStringLiteral("b"));
    auto c = makeComputer(QStringLiteral("c"));
    // Opened before anything was written: its reads take every record through the usual merge.
    auto usual = makeComputer(QStringLiteral("usual"));

    auto* contact = BaseSchema::zqCreateRecord<ContactSchema>(a->moc.get(), {}, QStringLiteral("ACME"));
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(a->moc.get(), {}, QStringLiteral("travel"));
    auto* otherTag = BaseSchema::zqCreateRecord<TagSchema>(a->moc.get(), {}, QStringLiteral("food"));
    QStringList uids;
    for (int i = 0; i < 12; ++i) {
        auto* document = a->newDocument(QStringLiteral("Invoice %1").arg(i));
        document->setValue(QStringLiteral("contact"), contact->uid());
        document->setZqGross(Decimal::fromString(QStringLiteral("%1.%2").arg(100 + i).arg(i % 10)));
        document->setValue(QStringLiteral("date"),
                           QDateTime(QDate(2024, 1 + i % 12, 1 + i), QTime(), QTimeZone::utc()));
        document->setValue(QStringLiteral("star"), i % 3 == 0);
        if (i % 2 == 0)
            document->zqSetTag(tag->uid(), true);
        if (i % 4 == 0)
            document->zqSetTaxDetailWithPercent(19, Decimal::fromString(QStringLiteral("1.90")));
        uids.append(document->uid());
    }
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(b->sync());
    ASSERT_TRUE(c->sync());

    // B and C edit the same documents at the same versions; B adds its own tag and tax rate.
    for (int i = 0; i < 6; ++i) {
        b->record(uids[i])->setValue(QStringLiteral("title"), QStringLiteral("B %1").arg(i));
        c->record(uids[i])->setValue(QStringLiteral("title"), QStringLiteral("C %1").arg(i));
        c->record(uids[i])->setValue(QStringLiteral("notes"), QStringLiteral("note of C"));
    }
    b->record<DocumentSchema>(uids[1])->zqSetTag(otherTag->uid(), true);
    b->record<DocumentSchema>(uids[4])->zqSetTaxDetailWithPercent(7, Decimal::fromString(QStringLiteral("0.70")));
    ASSERT_TRUE(b->save());
    ASSERT_TRUE(c->save());

    // A removes one document, marks another deleted, takes a tag off and edits again; C brings the
    // contact a new name.
    a->moc->deleteObject(a->record(uids[7]));
    a->record(uids[8])->setZqIsDeleted(true);
    a->record<DocumentSchema>(uids[0])->zqSetTag(tag->uid(), false);
    a->record(uids[9])->setValue(QStringLiteral("reference"), QStringLiteral("R-9"));
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(a->sync());
    a->record(uids[9])->setValue(QStringLiteral("reference"), QStringLiteral("R-9b"));
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(c->sync());
    c->record(contact->uid())->setValue(QStringLiteral("title"), QStringLiteral("ACME Ltd"));
    c->record(uids[8])->setValue(QStringLiteral("notes"), QStringLiteral("after its removal"));
    ASSERT_TRUE(c->save());

    // A record of no kind, before any record of its uid: it waits as a pending change.
    const QString late = zqUUID();
    const QVariantList early{QVariantMap{{QStringLiteral("_id"), late},
                                         {QStringLiteral("_v"), 2},
                                         {QStringLiteral("notes"), QStringLiteral("arrived first")}}};
    ASSERT_TRUE(writeFile(package + QStringLiteral("/transactions/") + zqUUID() + QStringLiteral("/1/0.dat"),
                          encodeTransaction(early, 1700000000)));
    auto* lateDocument = BaseSchema::zqCreateRecord<DocumentSchema>(b->moc.get(), late, QStringLiteral("late"));
    ASSERT_NE(lateDocument, nullptr);
    ASSERT_TRUE(b->save());

    ASSERT_TRUE(usual->sync());
    ASSERT_FALSE(usual->engine->freshBuild());
    auto fresh = makeComputer(QStringLiteral("fresh"));
    ASSERT_FALSE(fresh->engine->freshBuild()); // its first read was the fresh build

    const Store usualStore = readStore(usual->engine->localDatabaseUrl());
    const Store freshStore = readStore(fresh->engine->localDatabaseUrl());
    ASSERT_EQ(usualStore.at("DocumentSchema").size(), 13u);
    EXPECT_EQ(usualStore.at("DocumentSchema").at("3:" + late.toStdString()).at("notes"), "3:arrived first");
    expectSameStores(usualStore, freshStore);
}

} // namespace
} // namespace synctest
