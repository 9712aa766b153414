#include "foundation/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <gtest/gtest.h>

namespace {

QByteArray binary(plist_t root)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    QByteArray out(bytes, qsizetype(length));
    free(bytes);
    plist_free(root);
    return out;
}

// Both forms read into the same values; dates count from 2001 in UTC.
TEST(PropertyListTest, ReadsBinaryAndXml)
{
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "uid", plist_new_string("gt-1"));
    plist_dict_set_item(record, "paid", plist_new_bool(1));
    plist_dict_set_item(record, "count", plist_new_uint(3));
    plist_dict_set_item(record, "rate", plist_new_real(0.5));
    plist_dict_set_item(record, "dateSent", plist_new_date(3600, 0));
    plist_dict_set_item(record, "raw", plist_new_data("\x01\x02", 2));
    plist_t root = plist_new_array();
    plist_array_append_item(root, record);

    const QVariantList expected{QVariantMap{
        {QStringLiteral("uid"), QStringLiteral("gt-1")},
        {QStringLiteral("paid"), true},
        {QStringLiteral("count"), qlonglong(3)},
        {QStringLiteral("rate"), 0.5},
        {QStringLiteral("dateSent"), QDateTime(QDate(2001, 1, 1), QTime(1, 0), QTimeZone::utc())},
        {QStringLiteral("raw"), QByteArray("\x01\x02", 2)},
    }};
    const auto fromBinary = PropertyList::parse(binary(root));
    ASSERT_TRUE(fromBinary) << fromBinary.error().message.toStdString();
    EXPECT_EQ(*fromBinary, QVariant(expected));

    const auto xml = XmlPropertyList::serialize(expected);
    ASSERT_TRUE(xml);
    const auto fromXml = PropertyList::parse(*xml);
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(fromXml->toList().value(0).toMap().value(QStringLiteral("uid")), QStringLiteral("gt-1"));
    EXPECT_EQ(fromXml->toList().value(0).toMap().value(QStringLiteral("dateSent")).toDateTime(),
              expected.value(0).toMap().value(QStringLiteral("dateSent")).toDateTime());
}

TEST(PropertyListTest, RefusesWhatIsNoPropertyList)
{
    plist_t deep = plist_new_string("x");
    for (int i = 0; i < 40; ++i) {
        plist_t outer = plist_new_array();
        plist_array_append_item(outer, deep);
        deep = outer;
    }
    const QList<QByteArray> table{
        "", "not a plist", "bplist00 broken", binary(deep), QByteArray(PropertyList::kMaxBytes + 1, ' '),
    };
    for (const QByteArray& bytes : table)
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.left(20).toStdString();
}

} // namespace
