#include "foundation/KeyedArchive.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

namespace {

// An archive written by hand, so that it can be damaged in ways the writer never produces.
QByteArray handWritten(const std::function<void(plist_t objects)>& fill, uint64_t root = 1)
{
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(root));
    plist_dict_set_item(archive, "$top", top);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    fill(objects);
    plist_dict_set_item(archive, "$objects", objects);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    QByteArray result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(archive);
    return result;
}

plist_t arrayRecord(std::initializer_list<uint64_t> items, uint64_t classIndex)
{
    plist_t record = plist_new_dict();
    plist_t list = plist_new_array();
    for (uint64_t item : items)
        plist_array_append_item(list, plist_new_uid(item));
    plist_dict_set_item(record, "NS.objects", list);
    plist_dict_set_item(record, "$class", plist_new_uid(classIndex));
    return record;
}

plist_t classRecord(const char* name)
{
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "$classname", plist_new_string(name));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(name));
    plist_array_append_item(chain, plist_new_string("NSObject"));
    plist_dict_set_item(record, "$classes", chain);
    return record;
}

TEST(KeyedArchive, WrittenObjectsReadBackWithTheirClassesAndFields)
{
    auto token = KeyedArchive::makeObject({QStringLiteral("Thing"), QStringLiteral("NSObject")});
    token->fields = {{QStringLiteral("title"), QStringLiteral("Größe")}, {QStringLiteral("option"), {}}};
    const QByteArray bytes =
        KeyedArchive::write(KeyedArchive::makeArray({QStringLiteral("a"), token, QStringLiteral("a")}));
    auto read = KeyedArchive::read(bytes, {QStringLiteral("Thing")});
    ASSERT_TRUE(read);
    const auto& array = std::get<std::shared_ptr<KeyedArchive::Array>>(*read);
    ASSERT_EQ(array->items.size(), 3);
    EXPECT_EQ(std::get<QString>(array->items[2]), QStringLiteral("a"));
    const auto& object = std::get<std::shared_ptr<KeyedArchive::Object>>(array->items[1]);
    EXPECT_EQ(object->classes, (QStringList{QStringLiteral("Thing"), QStringLiteral("NSObject")}));
    EXPECT_EQ(std::get<QString>(object->field(QStringLiteral("title"))), QStringLiteral("Größe"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(object->field(QStringLiteral("option"))));
    // The same archive without the class allowed.
    EXPECT_EQ(KeyedArchive::read(bytes, {}).error(), KeyedArchive::Error::ClassNotAllowed);
}

TEST(KeyedArchive, DamagedArchivesAreRefused)
{
    using E = KeyedArchive::Error;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        E error;
    } cases[] = {
        {"an array that contains itself", handWritten([](plist_t o) {
             plist_array_append_item(o, arrayRecord({1}, 2));
             plist_array_append_item(o, classRecord("NSArray"));
         }),
         E::Damaged},
        {"a reference past the table", handWritten([](plist_t o) {
             plist_array_append_item(o, arrayRecord({99}, 2));
             plist_array_append_item(o, classRecord("NSArray"));
         }),
         E::Damaged},
        {"a class reference that is no class record",
         handWritten([](plist_t o) { plist_array_append_item(o, arrayRecord({}, 0)); }), E::Damaged},
        {"a root past the table", handWritten([](plist_t) {}, 5), E::Damaged},
        {"arrays nested too deep", handWritten([](plist_t o) {
             for (uint64_t i = 1; i <= 100; ++i)
                 plist_array_append_item(o, arrayRecord({i + 1}, 102));
             plist_array_append_item(o, plist_new_string("end"));
             plist_array_append_item(o, classRecord("NSArray"));
         }),
         E::TooLarge},
        {"another archiver's list", QByteArray("bplist00") + QByteArray(40, '\0'), E::NotAnArchive},
        {"no property list", QByteArray("[1,2,3]"), E::NotAnArchive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto read = KeyedArchive::read(c.bytes, {});
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

} // namespace
