#include "sync/SyncChangeRecord.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncNameMaps.h"
#include "sync/SyncTransaction.h"

#include "foundation/JsonWriter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SyncNameMaps, KindsMapBothWaysAndUnknownNamesPassUnchanged)
{
    const SyncNameMaps& maps = SyncNameMaps::shared();
    const std::pair<const char*, const char*> kinds[] = {
        {"CategorySchema", "category"}, {"DocumentSchema", "doc"},      {"DocumentTypeSchema", "doctype"},
        {"ContactSchema", "contact"},   {"SourceSchema", "source"},     {"LocalSchema", "local"},
        {"TagSchema", "tag"},           {"SettingsSchema", "settings"},
    };
    for (const auto& [entity, type] : kinds) {
        EXPECT_EQ(maps.typeForEntity(QLatin1String(entity)), QLatin1String(type));
        EXPECT_EQ(maps.entityForType(QLatin1String(type)), QLatin1String(entity));
    }
    EXPECT_EQ(maps.entityForType(u"invoice"_s), u"invoice"_s);
    EXPECT_EQ(maps.typeForEntity(u"NewSchema"_s), u"NewSchema"_s);
}

TEST(SyncNameMaps, AttributeKeys)
{
    const SyncNameMaps& maps = SyncNameMaps::shared();
    const std::pair<const char*, const char*> renamed[] = {
        {"archived", "hide"},           {"urlString", "url"},
        {"currencyCode", "currency"},   {"dateCreated", "created"},
        {"dateUpdated", "updated"},     {"deleted_", "_deleted"},
        {"tagsJson", "tags"},           {"taxDetailsJson", "taxDetails"},
        {"sTaxRatesJson", "sTaxRates"},
    };
    for (const auto& [attribute, key] : renamed) {
        EXPECT_EQ(maps.externalKeyForAttribute(QLatin1String(attribute)), QLatin1String(key));
        EXPECT_EQ(maps.attributeForExternalKey(QLatin1String(key)), QLatin1String(attribute));
    }
    // "ibanString" is only read; iban is written under its own name.
    EXPECT_EQ(maps.attributeForExternalKey(u"ibanString"_s), u"iban"_s);
    EXPECT_EQ(maps.externalKeyForAttribute(u"iban"_s), u"iban"_s);
    EXPECT_EQ(maps.attributeForExternalKey(u"iban"_s), u"iban"_s);
    EXPECT_EQ(maps.externalKeyForAttribute(u"title"_s), u"title"_s);
    // Keys without a pair pass unchanged, also those of a paired key's first letter and length.
    for (const QString& key : {u"title"_s, u"hidd"_s, u"Hide"_s, u"_deleteD"_s, u"tag"_s, u"tagsJson"_s, u""_s,
                               u"\u00e9t\u00e9"_s, QString(80, u'h')})
        EXPECT_EQ(maps.attributeForExternalKey(key), key) << key.toStdString();
    EXPECT_EQ(SyncNameMaps::fieldReadPairs().size(), 10);
    EXPECT_EQ(SyncNameMaps::fieldReadPairs()[1].first, u"iban"_s);
}

TEST(SyncNameMaps, ConvertedKeysMatchExactly)
{
    EXPECT_TRUE(isDecimalKey(u"gross"));
    EXPECT_TRUE(isDecimalKey(u"exchangeRate"));
    EXPECT_FALSE(isDecimalKey(u"Gross"));
    EXPECT_FALSE(isDecimalKey(u"grossAmount"));
    EXPECT_TRUE(isDayDateKey(u"dateCreated"));
    EXPECT_TRUE(isDayDateKey(u"paymentDate"));
    EXPECT_FALSE(isDayDateKey(u"created"));
    EXPECT_FALSE(isDayDateKey(u"dates"));
}

TEST(SyncChangeRecord, LocalChangeIsWrittenUnderExternalKeysInSortedOrder)
{
    const auto record = SyncChangeRecord::forLocalChange(u"u1"_s, 4, u"DocumentSchema"_s,
                                                         {{u"archived"_s, true},
                                                          {u"title"_s, u"A/B"_s},
                                                          {u"deleted_"_s, false},
                                                          {u"Zeta"_s, 1},
                                                          {u"tagsJson"_s, QVariantMap{{u"t1"_s, true}}},
                                                          {u"notes"_s, QVariant::fromValue(nullptr)}},
                                                         SyncNameMaps::shared());
    EXPECT_EQ(
        jsonData(record.toJsonObject()),
        R"({"Zeta":1,"_deleted":false,"_id":"u1","_type":"doc","_v":4,"hide":true,"notes":null,"tags":{"t1":true},"title":"A/B"})");
}

TEST(SyncChangeRecord, ReadsAnyObjectLine)
{
    const SyncNameMaps& maps = SyncNameMaps::shared();
    const QByteArray file = encodeTransaction({QVariantMap{{u"_id"_s, u"u1"_s},
                                                           {u"_v"_s, 7},
                                                           {u"_type"_s, u"contact"_s},
                                                           {u"_deleted"_s, true},
                                                           {u"hide"_s, false},
                                                           {u"ibanString"_s, u"DE02"_s},
                                                           {u"_future"_s, 1}},
                                               QVariantMap{{u"_v"_s, u"7"_s}, {u"title"_s, u"x"_s}}},
                                              1);
    const auto decoded = decodeTransaction(file);
    ASSERT_TRUE(decoded.ok());
    const auto first = SyncChangeRecord::fromJsonObject(decoded.records[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uid, u"u1"_s);
    EXPECT_EQ(first->version, 7);
    EXPECT_EQ(first->entityName(maps), u"ContactSchema"_s);
    EXPECT_EQ(first->deleted, true);
    EXPECT_EQ(first->attributeValues(maps),
              (QVariantMap{{u"archived"_s, false}, {u"iban"_s, u"DE02"_s}, {u"deleted_"_s, true}}));

    const auto second = SyncChangeRecord::fromJsonObject(decoded.records[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->version, 0); // not an integer
    // A version written as 7.0 or 7e0 by another writer.
    EXPECT_EQ(SyncChangeRecord::fromJsonObject(QVariantMap{{u"_v"_s, 7.0}})->version, 7);
    EXPECT_EQ(second->uid, QString());
    EXPECT_EQ(second->type, QString());
    EXPECT_FALSE(second->deleted);
    EXPECT_FALSE(SyncChangeRecord::fromJsonObject(QVariantList{1}));
}

// Writer and merge name a change's history keys the same way, so that the version this computer
// wrote is found when another computer's change of the same key arrives.
TEST(SyncEntryHistory, WriterAndMergeShareOneNaming)
{
    const SyncNameMaps& maps = SyncNameMaps::shared();
    const QVariantMap local = {{u"archived"_s, true},
                               {u"tagsJson"_s, QVariantMap{{u"t1"_s, true}, {u"t2"_s, false}}},
                               {u"title"_s, u"x"_s},
                               {u"deleted_"_s, true}};
    SyncEntryHistory written;
    for (auto it = local.constBegin(); it != local.constEnd(); ++it)
        written.record(syncHistoryKeys(it.key(), it.value()), 3, u"writer"_s);
    EXPECT_EQ(written.historyMap().keys(),
              (QStringList{u"archived"_s, u"deleted_"_s, u"tagsJson.t1"_s, u"tagsJson.t2"_s, u"title"_s}));

    const auto remote =
        SyncChangeRecord::fromJsonObject(QVariantMap{{u"_id"_s, u"u"_s},
                                                     {u"_v"_s, 3},
                                                     {u"_deleted"_s, false},
                                                     {u"hide"_s, false},
                                                     {u"tags"_s, QVariantMap{{u"t2"_s, true}, {u"t3"_s, true}}}});
    const QVariantMap received = remote->attributeValues(maps);
    QStringList known, unknown;
    for (auto it = received.constBegin(); it != received.constEnd(); ++it)
        for (const QString& key : syncHistoryKeys(it.key(), it.value()))
            (written.versionOf(key) ? known : unknown).append(key);
    EXPECT_EQ(known, (QStringList{u"archived"_s, u"deleted_"_s, u"tagsJson.t2"_s}));
    EXPECT_EQ(unknown, QStringList{u"tagsJson.t3"_s});

    EXPECT_EQ(syncHistoryKeys(u"tagsJson"_s, QVariant::fromValue(nullptr)), QStringList{u"tagsJson"_s});
    EXPECT_EQ(syncHistoryKeys(u"notes"_s, QVariantMap{{u"a"_s, 1}}), QStringList{u"notes"_s});
}

TEST(SyncEntryHistory, StoredFormAndDamagedData)
{
    const QVariantMap history = {{u"title"_s, 3}, {u"tagsJson.a"_s, 1}};
    const QByteArray stored = encodeSyncHistory(history);
    EXPECT_FALSE(stored.contains(' '));
    EXPECT_EQ(decodeSyncHistory(stored), history);

    testsupport::LogCapture log;
    EXPECT_TRUE(decodeSyncHistory(QByteArray()).isEmpty());
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(decodeSyncHistory("[1,2]").isEmpty());
    EXPECT_TRUE(log.contains(u"syncHistory.get: expected [String: Any], got "_s));
    EXPECT_TRUE(decodeSyncHistory("{\"a\":").isEmpty());
    EXPECT_TRUE(log.contains(u"Error syncHistory.get: "_s));

    const SyncEntryHistory entry = SyncEntryHistory::fromMaps(0, {{u"a"_s, u"2"_s}, {u"b"_s, 2}});
    EXPECT_FALSE(entry.versionOf(u"a"_s)); // a text is no version
    EXPECT_EQ(entry.versionOf(u"b"_s), 2);
    EXPECT_FALSE(entry.versionOf(u"c"_s));
}

// The writers of the keys' values are kept inside the stored history, beside the versions, so
// that they outlive the engine; older stored histories have none, and an entry whose version
// moved on (written by a program that did not know writers) no longer names the writer.
TEST(SyncEntryHistory, WritersSurviveTheStoredFormAndStaleOnesAreDropped)
{
    SyncEntryHistory entry = SyncEntryHistory::fromMaps(7, {{u"title"_s, 3}, {u"tagsJson.a"_s, 2}, {u"notes"_s, 1}});
    EXPECT_EQ(entry.storedHistory(), encodeSyncHistory(entry.historyMap())); // without writers: the old form
    entry.record({u"title"_s, u"tagsJson.a"_s}, 3, u"c1"_s);
    entry.record({u"tagsJson.a"_s}, 4, u"c2"_s);
    entry.record({u"notes"_s}, 5, QString()); // writer not known
    const SyncEntryHistory read = SyncEntryHistory::fromStored(7, entry.storedHistory());
    EXPECT_EQ(read, entry);
    EXPECT_EQ(read.writerOf(u"title"_s), u"c1"_s);
    EXPECT_EQ(read.writerOf(u"tagsJson.a"_s), u"c2"_s);
    EXPECT_FALSE(read.writerOf(u"notes"_s));
    EXPECT_FALSE(read.historyMap().contains(u"_writers"_s));

    const struct
    {
        const char* stored;
        QVariantMap history;
        QMap<QString, QString> writers;
    } cases[] = {
        {R"({"title":3})", {{u"title"_s, 3}}, {}},
        {R"({"title":4,"_writers":{"c1":{"title":3,"gone":2},"c2":{"notes":1}}})", {{u"title"_s, 4}}, {}},
        {R"({"title":4,"notes":1,"_writers":{"c1":{"title":4},"c2":5,"":{"notes":1}}})",
         {{u"title"_s, 4}, {u"notes"_s, 1}},
         {{u"title"_s, u"c1"_s}}},
        {R"({"title":4,"_writers":[1]})", {{u"title"_s, 4}}, {}},
    };
    for (const auto& c : cases) {
        const SyncEntryHistory decoded = SyncEntryHistory::fromStored(1, QByteArray(c.stored));
        EXPECT_EQ(decoded.historyMap(), c.history) << c.stored;
        EXPECT_EQ(decoded.writerMap(), c.writers) << c.stored;
    }
}

// The stored form is the compact JSON writer's text of the history with the writers under
// "_writers" (client id -> key -> version), whatever the names hold: entries in the order of their
// whole text (a blank or "!" sorts before the closing quotation mark), texts escaped, other values
// written as the writer writes them.
TEST(SyncEntryHistory, StoredFormIsTheWritersTextOfHistoryAndWriters)
{
    const auto reference = [](const SyncEntryHistory& entry) {
        QMap<QString, QVariantMap> byClient;
        const QMap<QString, QString> writers = entry.writerMap();
        for (auto it = writers.constBegin(); it != writers.constEnd(); ++it)
            if (const auto version = entry.versionOf(it.key()))
                byClient[it.value()].insert(it.key(), *version);
        QVariantMap stored = entry.historyMap();
        if (!byClient.isEmpty()) {
            QVariantMap member;
            for (auto it = byClient.constBegin(); it != byClient.constEnd(); ++it)
                member.insert(it.key(), it.value());
            stored.insert(u"_writers"_s, member);
        }
        return jsonData(stored);
    };
    const struct
    {
        const char* name;
        QVariantMap history;
        QMap<QString, QString> writers;
    } cases[] = {
        {"empty", {}, {}},
        {"no writers", {{u"title"_s, 3}, {u"date"_s, qint64(1) << 40}}, {}},
        {"one writer",
         {{u"archived"_s, 1}, {u"deleted_"_s, 1}, {u"tagsJson.t1"_s, 2}, {u"title"_s, 1}},
         {{u"archived"_s, u"c1"_s}, {u"tagsJson.t1"_s, u"c1"_s}, {u"title"_s, u"c1"_s}}},
        {"entry order is not key order",
         {{u"a"_s, 1}, {u"a b"_s, 2}, {u"a!"_s, 3}, {u"a.b"_s, 4}, {u"A"_s, 5}, {u"a~"_s, -6}},
         {{u"a"_s, u"c c"_s}, {u"a b"_s, u"c"_s}, {u"a!"_s, u"c"_s}, {u"a~"_s, u"c!"_s}}},
        {"writer of a key without version",
         {{u"title"_s, 3}, {u"notes"_s, u"2"_s}},
         {{u"notes"_s, u"c1"_s}, {u"gone"_s, u"c1"_s}}},
        {"only writers without version", {{u"title"_s, 3}}, {{u"gone"_s, u"c1"_s}}},
        {"escaped and non-ASCII names",
         {{u"tagsJson.B\u00fccher"_s, 1},
          {u"tagsJson.\"q\""_s, 2},
          {u"tagsJson.back\\slash"_s, 3},
          {u"tagsJson.\t"_s, 4},
          {u"title"_s, 5}},
         {{u"tagsJson.B\u00fccher"_s, u"c1"_s}, {u"title"_s, u"c\u00e9"_s}}},
        {"other numbers", {{u"a"_s, 2.5}, {u"b"_s, QVariant::fromValue(uint(7))}, {u"c"_s, true}}, {{u"b"_s, u"c1"_s}}},
        {"a key named like the member", {{u"_writers"_s, 1}, {u"title"_s, 2}}, {{u"title"_s, u"c1"_s}}},
        {"a member-like key without writers", {{u"_writers"_s, 1}}, {}},
        {"an empty writer name is none", {{u"title"_s, 2}}, {{u"title"_s, QString()}}},
        {"short names", {{u"k"_s, 1}}, {{u"k"_s, u"c"_s}}},
        {"long names",
         {{QString(600, u'k'), qint64(-1) << 62}, {QString(601, u'k'), 1}, {u"x"_s, 2}},
         {{QString(600, u'k'), QString(400, u'c')},
          {QString(601, u'k'), QString(401, u'c')},
          {u"x"_s, QString(400, u'c')}}},
    };
    for (const auto& c : cases) {
        const SyncEntryHistory entry = SyncEntryHistory::fromMaps(4, c.history, c.writers);
        EXPECT_EQ(entry.storedHistory(), reference(entry)) << c.name;
    }
}

// The stored text is kept in databases and packages: bookkeeping read from it and written again
// gives the same bytes (stale writers aside, and versions another writer wrote as 1.0, which are
// written as 1 and name no writer), and
// bookkeeping made by recording keys gives these bytes.
TEST(SyncEntryHistory, StoredTextsComeBackByteForByte)
{
    const struct
    {
        const char* stored;
        const char* written; // nullptr: the stored text itself
    } cases[] = {
        {"{}", nullptr},
        {R"({"title":3})", nullptr},
        {R"({"_writers":{"c1":{"archived":1,"title":1}},"archived":1,"deleted_":1,"title":1})", nullptr},
        {R"({"_writers":{"c1":{"title":4},"c2":{"notes":2,"tagsJson.t1":2}},"notes":2,"tagsJson.t1":2,"title":4})",
         nullptr},
        {R"({"a":"2","b":2.5,"title":3})", nullptr},
        {R"({"_writers":{"c1":{"tagsJson.Bücher":1}},"tagsJson.Bücher":1,"tagsJson.\"q\"":2})", nullptr},
        {"{\"_writers\":{\"c\xc3\xa9\":{\"title\":5}},\"title\":5}", nullptr},
        {R"({"a b":2,"a!":3,"a":-6,"a.b":4,"a~":1})", nullptr},
        {R"({"title":4,"_writers":{"c1":{"title":3},"c2":{"notes":1}}})", R"({"title":4})"},
        {R"({"_writers":{"c1":{"notes":1}},"notes":1.0,"title":3.0})", R"({"notes":1,"title":3})"},
    };
    for (const auto& c : cases) {
        const QByteArray stored(c.stored);
        EXPECT_EQ(SyncEntryHistory::fromStored(2, stored).storedHistory(), c.written ? QByteArray(c.written) : stored)
            << c.stored;
    }

    SyncEntryHistory entry;
    entry.record({u"title"_s, u"archived"_s}, 2, u"ffffffffffffffffffffffffff"_s);
    entry.recordKey(u"notes"_s, 3, QString());
    EXPECT_EQ(
        entry.storedHistory(),
        R"({"_writers":{"ffffffffffffffffffffffffff":{"archived":2,"title":2}},"archived":2,"notes":3,"title":2})");
    entry.recordKey(u"title"_s, 5, u"0000000000000000000000000a"_s);
    entry.recordKey(u"archived"_s, 6, QString());
    EXPECT_EQ(entry.storedHistory(),
              R"({"_writers":{"0000000000000000000000000a":{"title":5}},"archived":6,"notes":3,"title":5})");
}
