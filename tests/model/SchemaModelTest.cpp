/*
 * Keeps the attribute table in the code and the model file from drifting apart. The first test
 * compares each entity's attribute names in both, order included; the second pins lengths and
 * positions in the table alone. A new attribute therefore has to go into the table and the model
 * file at the same place, and into the counts below where its entity has one.
 */
#include "model/SchemaAttributes.h"
#include "store/ManagedObjectModel.h"

#include <gtest/gtest.h>

// The attribute table and the model file describe the same records: library creation checks its
// keys against the table, the store builds its tables from the file.
TEST(SchemaModel, TableAgreesWithModelFile)
{
    const auto loaded =
        ManagedObjectModel::fromFile(ManagedObjectModel::modelPathInBundle(ManagedObjectModel::sourceBundlePath()));
    ASSERT_TRUE(loaded) << loaded.error().description.toStdString();
    const ManagedObjectModelPtr model = *loaded;

    const QMap<QString, QStringList>& table = schemaEntityAttributes();
    // QMap returns its keys in ascending order, so the expected list has to be alphabetical.
    // BaseSchema is not among them.
    EXPECT_EQ(table.keys(),
              (QStringList{u"CategorySchema"_qs, u"ContactSchema"_qs, u"DocumentSchema"_qs, u"DocumentTypeSchema"_qs,
                           u"LocalSchema"_qs, u"SettingsSchema"_qs, u"SourceSchema"_qs, u"TagSchema"_qs}));
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const EntityDescription* entity = model->entity(it.key());
        ASSERT_TRUE(entity) << it.key().toStdString();
        ASSERT_TRUE(entity->superentity());
        EXPECT_EQ(entity->superentity()->name(), u"BaseSchema"_qs);
        EXPECT_EQ(entity->attributeNames(), it.value()) << it.key().toStdString();
    }
    const EntityDescription* base = model->entity(u"BaseSchema"_qs);
    ASSERT_TRUE(base);
    EXPECT_TRUE(base->isAbstract());
    // The eight entities of the table plus the abstract BaseSchema.
    EXPECT_EQ(model->entityNames().size(), 9);
}

TEST(SchemaModel, ListLengthsAndOrder)
{
    const QMap<QString, QStringList>& table = schemaEntityAttributes();
    // The counts include the eleven shared attributes, so a document has 40 - 11 = 29 of its own.
    EXPECT_EQ(table.value(u"DocumentSchema"_qs).size(), 40);
    EXPECT_EQ(table.value(u"SettingsSchema"_qs).size(), 43);
    EXPECT_EQ(table.value(u"LocalSchema"_qs).size(), 34);
    const QStringList base{u"archived"_qs, u"dateCreated"_qs, u"dateUpdated"_qs,  u"deleted_"_qs,
                           u"name"_qs,     u"notes"_qs,       u"syncHistory_"_qs, u"syncTime_"_qs,
                           u"title"_qs,    u"type"_qs,        u"uid"_qs};
    // Each list starts with the same eleven names, which is why the checks below look for an
    // entity's own attributes from index 11 on.
    for (const QStringList& names : table)
        EXPECT_EQ(names.mid(0, 11), base);
    EXPECT_EQ(table.value(u"SourceSchema"_qs).mid(11), (QStringList{u"active"_qs, u"deleteAfterImport"_qs, u"did"_qs,
                                                                    u"folderPath"_qs, u"mode"_qs, u"pattern"_qs}));
    EXPECT_EQ(table.value(u"DocumentSchema"_qs).at(11), u"amount"_qs);
    EXPECT_EQ(table.value(u"DocumentSchema"_qs).last(), u"urlString"_qs);
}
