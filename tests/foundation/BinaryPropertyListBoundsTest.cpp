#include "foundation/BinaryPropertyListBounds.h"
#include "foundation/KeyedArchive.h"
#include "foundation/PropertyList.h"
#include "support/BinaryPlistWriter.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testsupport::bplist;

// Shared references as honest writers make them (one text for every equal value) are read in
// full; only the expansion is bounded.
TEST(BinaryPropertyListBoundsTest, ReadsSharedReferencesWithinBounds)
{
    const QByteArray bytes = plist({arrayOf({1, 1, 2}), ascii("EUR"), zero()});
    EXPECT_TRUE(BinaryPropertyListBounds::check(bytes));
    const auto read = PropertyList::parse(bytes);
    ASSERT_TRUE(read) << read.error().message.toStdString();
    EXPECT_EQ(*read, QVariant(QVariantList{QStringLiteral("EUR"), QStringLiteral("EUR"), qlonglong(0)}));
}

// Hostile lists are refused before anything is expanded: a few hundred bytes that describe a
// billion values, a cycle, references and offsets past the file.
TEST(BinaryPropertyListBoundsTest, RefusesHostileStructures)
{
    QByteArray pastTable = plist({arrayOf({1}), zero()});
    pastTable[pastTable.size() - 1] = char(0x7F); // the offset table past the end
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool pastBound;
    };
    const std::vector<Case> table{
        {"nine levels of ten", repeatedReferences(9, 10), true},
        {"three levels of a thousand", repeatedReferences(3, 1000), true},
        {"forty levels of one", repeatedReferences(40, 1), true},
        {"a list holding itself", plist({arrayOf({0})}), false},
        {"a reference past the table", plist({arrayOf({5}), zero()}), false},
        {"a top object past the table", plist({zero()}, 3), false},
        {"an offset table past the file", pastTable, false},
        {"a list longer than the file", plist({counted(0xA, 1'000'000'000)}), false},
        {"a text longer than the file", plist({counted(0x5, 4096)}), false},
        {"only a header", QByteArray("bplist00"), false},
    };
    for (const Case& c : table) {
        const auto checked = BinaryPropertyListBounds::check(c.bytes);
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error().pastBound, c.pastBound) << c.name << ": " << checked.error().reason.toStdString();
        EXPECT_FALSE(PropertyList::parse(c.bytes)) << c.name;
    }
    EXPECT_LT(repeatedReferences(9, 10).size(), 600);
}

// Texts and data count as often as they are referred to.
TEST(BinaryPropertyListBoundsTest, BoundsExpandedBytes)
{
    const QByteArray bytes = plist({arrayOf(std::vector<quint64>(20, 1)), ascii(QByteArray(100, 'x'))});
    EXPECT_TRUE(BinaryPropertyListBounds::check(bytes, {1000, 32, 2000}));
    const auto checked = BinaryPropertyListBounds::check(bytes, {1000, 32, 1999});
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().pastBound);
}

// A list of many elements is read through in one pass (fetching each by index took minutes).
TEST(BinaryPropertyListBoundsTest, ReadsLongListsWhole)
{
    const QByteArray bytes = plist({arrayOf(std::vector<quint64>(200'000, 1)), zero()});
    const auto read = PropertyList::parse(bytes);
    ASSERT_TRUE(read) << read.error().message.toStdString();
    const QVariantList list = read->toList();
    ASSERT_EQ(list.size(), 200'000);
    EXPECT_EQ(list.last(), QVariant(qlonglong(0)));
}

// The keyed-archive reader takes the same bounds, and counts what its own references expand to.
TEST(BinaryPropertyListBoundsTest, KeyedArchiveRefusesRepeatedReferences)
{
    EXPECT_EQ(KeyedArchive::read(repeatedReferences(9, 10), {}).error(), KeyedArchive::Error::TooLarge);

    // Arrays of the archive, each naming the one below it ten times: small as a list, a billion
    // values once decoded.
    constexpr int levels = 9;
    const uint64_t classIndex = levels + 2;
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    for (int level = 0; level < levels; ++level) {
        plist_t items = plist_new_array();
        for (int i = 0; i < 10; ++i)
            plist_array_append_item(items, plist_new_uid(uint64_t(level) + 2));
        plist_t record = plist_new_dict();
        plist_dict_set_item(record, "NS.objects", items);
        plist_dict_set_item(record, "$class", plist_new_uid(classIndex));
        plist_array_append_item(objects, record);
    }
    plist_array_append_item(objects, plist_new_string("x"));
    plist_t arrayClass = plist_new_dict();
    plist_dict_set_item(arrayClass, "$classname", plist_new_string("NSArray"));
    plist_array_append_item(objects, arrayClass);
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(root, "$top", top);
    plist_dict_set_item(root, "$objects", objects);
    char* written = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &written, &length);
    const QByteArray archive(written, qsizetype(length));
    free(written);
    plist_free(root);
    EXPECT_TRUE(BinaryPropertyListBounds::check(archive));
    const auto read = KeyedArchive::read(archive, {});
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), KeyedArchive::Error::TooLarge);
}

} // namespace
