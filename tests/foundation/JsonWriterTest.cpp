#include "foundation/JsonWriter.h"
#include "foundation/Decimal.h"
#include "foundation/JsonCoder.h"
#include "foundation/JsonReader.h"
#include "foundation/ZqJSONEncodable.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

struct TestRate
{
    double rate = 0;
    QVariantMap jsonDictionary() const { return {{QStringLiteral("rate"), rate}}; }
};

} // namespace

Q_DECLARE_METATYPE(TestRate)

namespace {

std::string json(const QVariant& value)
{
    return zqJSONString(value).toStdString();
}

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

TEST(JsonWriter, DictionariesSortByWholeEntryText)
{
    EXPECT_EQ(json(QVariantMap{{s("b"), 2}, {s("a"), s("x")}, {s("c"), true}}), R"({"a":"x","b":2,"c":true})");
    // The blank sorts before the closing quotation mark of the shorter key.
    EXPECT_EQ(json(QVariantMap{{s("a"), 2}, {s("a b"), 1}}), R"({"a b":1,"a":2})");
    EXPECT_EQ(json(QVariantMap{{s("a"), 2}, {s("a!"), 1}, {s("a#"), 3}}), R"({"a!":1,"a":2,"a#":3})");
    // Code point order: U+FFFD comes before U+1F600, although its UTF-16 unit is larger.
    EXPECT_EQ(zqJSONString(QVariantMap{{s("😀"), 1}, {s("\xef\xbf\xbd"), 2}, {s("é"), 3}}),
              s("{\"é\":3,\"\xef\xbf\xbd\":2,\"😀\":1}"));
    EXPECT_EQ(json(QVariantMap{}), "{}");
    EXPECT_EQ(json(QVariantList{}), "[]");

    // A hash (no order of its own) gives the same bytes as a map, nested levels included.
    QVariantMap map;
    QVariantHash hash;
    for (int i = 0; i < 50; ++i) {
        const QString key = QStringLiteral("k%1").arg(i * 7919 % 101);
        const QVariantMap inner{{s("z"), i}, {s("a b"), s("x")}, {s("a"), QVariantList{i, s("y")}}};
        map.insert(key, inner);
        hash.insert(key, inner);
    }
    EXPECT_EQ(jsonData(hash), jsonData(map));
    EXPECT_TRUE(jsonData(map).startsWith(R"({"k0":{"a b":"x","a":[0,"y"],"z":0},"k100":)"));
}

TEST(JsonWriter, KeysAreEscapedLikeValues)
{
    // A key must not be able to add members to the record it is written into.
    const QString hostile = s("x\":1,\"_deleted\":true,\"y");
    const QByteArray data = jsonData(QVariantMap{{hostile, 2}, {s("back\\slash\n"), 3}});
    EXPECT_EQ(data.toStdString(), R"({"back\\slash\n":3,"x\":1,\"_deleted\":true,\"y":2})");
    const QVariantMap back = parseJson(data).value_or(QVariant()).toMap();
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.value(hostile).toLongLong(), 2);
}

TEST(JsonWriter, ScalarForms)
{
    struct Case
    {
        QVariant value;
        const char* expected;
    };
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    const Case cases[] = {
        {QVariant(), "null"},
        {QVariant::fromValue(nullptr), "null"},
        {true, "true"},
        {false, "false"},
        // Numbers stay numbers, 0 and 1 included, whatever their type.
        {1, "1"},
        {0, "0"},
        {qint64(1), "1"},
        {qint64(0), "0"},
        {1.0, "1"},
        {0.0, "0"},
        {QVariant::fromValue(Decimal(1)), "1"},
        {QVariant::fromValue(Decimal(0)), "0"},
        {2, "2"},
        {2.5, "2.5"},
        {19.0, "19"},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        // Integral doubles in plain digits, other doubles in their shortest round-trip form.
        {1e20, "100000000000000000000"},
        {100000.0, "100000"},
        {1766000000.0, "1766000000"},
        {-3.0, "-3"},
        {-0.0, "-0"},
        {9007199254740993.0, "9007199254740992"},
        {4.144952376999054e16, "41449523769990540"},
        {QVariant::fromValue(100000.0f), "100000"},
        {1e-7, "1e-07"},
        {123456.5, "123456.5"},
        {QVariant::fromValue(0.1f), "0.1"},
        {std::numeric_limits<qint64>::min(), "-9223372036854775808"},
        {std::numeric_limits<quint64>::max(), "18446744073709551615"},
        {QVariant::fromValue(short(-3)), "-3"},
        {QVariant::fromValue(dec("12.50")), "12.5"},
        {QVariant::fromValue(dec("-0.000001")), "-0.000001"},
        {QVariant::fromValue(dec("123456789012345678901234567890.12345678")),
         "123456789012345678901234567890.12345678"},
        // JSON has no not-a-number.
        {QVariant::fromValue(Decimal::notANumber()), "null"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        // Bytes: URL-safe base 64 without fill.
        {QByteArray("\xfb\xff", 2), R"("-_8")"},
        {QByteArray(), R"("")"},
        {QByteArray("ab"), R"("YWI")"},
        {QUrl(s("https://example.com/a b/ä?x=1")), R"("https://example.com/a%20b/%C3%A4?x=1")"},
        {QUrl::fromLocalFile(s("/tmp/x.pdf")), R"("file:///tmp/x.pdf")"},
        // Texts: "/" and non-ASCII as they are; quotation mark, backslash and controls escaped.
        {s("a/b\"c\nd"), R"("a/b\"c\nd")"},
        {s("\\ \t \r \b \f \x01 \x1f \x7f"), "\"\\\\ \\t \\r \\b \\f \\u0001 \\u001f \x7f\""},
        {s("é€😀"), "\"é€😀\""},
        {QString(QChar(0xd800)) + s("x"), "\"\xef\xbf\xbdx\""},
        {QStringList{s("a"), s("b/c")}, R"(["a","b/c"])"},
        {QVariantList{QVariant(), QVariant::fromValue(nullptr), 1, QVariantList{}}, "[null,null,1,[]]"},
        {QVariant::fromValue(QList<qint64>{1, 0}), "[1,0]"},
        {QVariant::fromValue(QMap<QString, QString>{{s("b"), s("1")}, {s("a"), s("2")}}), R"({"a":"2","b":"1"})"},
        // Anything else: its printed text.
        {noon, R"("2024-03-05 12:00:00 +0000")"},
        {noon.toOffsetFromUtc(3600), R"("2024-03-05 12:00:00 +0000")"},
        {QDate(2024, 3, 5), R"("2024-03-05")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json(c.value), c.expected) << "type " << c.value.typeName() << " expected " << c.expected;
    // The largest doubles too, digit for digit.
    EXPECT_EQ(json(1e300), "1" + std::string(300, '0'));
    EXPECT_EQ(json(-std::numeric_limits<double>::max()).size(), 310u);
}

TEST(JsonWriter, EncodableValuesGiveTheirDictionary)
{
    ZqJSONEncodable::registerType<TestRate>();
    const QVariant rate = QVariant::fromValue(TestRate{19});
    EXPECT_EQ(json(rate), R"({"rate":19})");
    EXPECT_EQ(json(QVariantMap{{s("7"), QVariant::fromValue(TestRate{7.5})}, {s("19"), rate}}),
              R"({"19":{"rate":19},"7":{"rate":7.5}})");
    EXPECT_EQ(zqJSONCompatible(rate), QVariant(QVariantMap{{s("rate"), 19.0}}));
}

TEST(JsonWriter, WrittenTextReadsBackToTheSameTree)
{
    const QVariantMap record{
        {s("uid"), s("01hq3v4x5y6z7a8b9c0d1e2f3g")},
        {s("title"), s("Rechnung Nr. 12/2024 \"Büro\"\n")},
        {s("gross"), QVariant::fromValue(dec("1234.56"))},
        {s("count"), qint64(3)},
        {s("tags"), QVariantMap{{s("t1"), true}, {s("t2"), true}}},
        {s("list"),
         QVariantList{qint64(1), s("two"), QVariant::fromValue(dec("0.1")), false, QVariant::fromValue(nullptr)}},
    };
    const QByteArray data = jsonData(record);
    EXPECT_EQ(parseJson(data).value_or(QVariant()), QVariant(record)) << data.constData();
}

TEST(JsonWriter, CompatibleDropsNullsAndConvertsBytesAndUrls)
{
    EXPECT_EQ(zqJSONCompatible(QVariantList{QVariant::fromValue(nullptr)}), QVariant(QVariantList{}));
    EXPECT_EQ(zqJSONCompatible(QVariantMap{{s("a"), QVariant::fromValue(nullptr)}, {s("b"), 1}}),
              QVariant(QVariantMap{{s("b"), 1}}));
    EXPECT_FALSE(zqJSONCompatible(QVariant()).isValid());
    EXPECT_FALSE(zqJSONCompatible(QVariant::fromValue(nullptr)).isValid());

    const QDateTime date(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    const QVariant converted = zqJSONCompatible(QVariantHash{
        {s("bytes"), QByteArray("\xfb\xff", 2)},
        {s("url"), QUrl(s("https://example.com/x"))},
        {s("nested"), QVariantList{QVariant(), 1, QVariantMap{{s("n"), QVariant()}}}},
        {s("date"), date},
        {s("amount"), QVariant::fromValue(dec("1.5"))},
        {s("names"), QStringList{s("a")}},
        {s("ints"), QVariant::fromValue(QList<int>{4})},
    });
    const QVariantMap expected{
        {s("bytes"), s("-_8")},
        {s("url"), s("https://example.com/x")},
        {s("nested"), QVariantList{1, QVariantMap{}}},
        {s("date"), date},
        {s("amount"), QVariant::fromValue(dec("1.5"))},
        {s("names"), QVariantList{s("a")}},
        {s("ints"), QVariantList{4}},
    };
    EXPECT_EQ(converted, QVariant(expected));
}

TEST(JsonWriter, SerializedStringIsStrict)
{
    EXPECT_EQ(zqJSONSerializedString(
                  QVariantMap{{s("b"), 1}, {s("a"), QVariantList{true, QVariant::fromValue(nullptr), s("x/y")}}}),
              s(R"({"a":[true,null,"x/y"],"b":1})"));
    // Sorted by key, not by entry text.
    EXPECT_EQ(zqJSONSerializedString(QVariantMap{{s("a"), 2}, {s("a b"), 1}}), s(R"({"a":2,"a b":1})"));
    EXPECT_EQ(zqJSONSerializedString(QVariantList{0, 1, 2.5, QVariant::fromValue(dec("0.10"))}), s("[0,1,2.5,0.1]"));
    EXPECT_EQ(zqJSONSerializedString(QVariantList{QVariant::fromValue(QList<int>{1, 2})}), s("[[1,2]]"));

    const QDateTime date(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    const QVariant refused[] = {
        QVariant(),
        s("top-level text"),
        1,
        QVariantMap{{s("d"), date}},
        QVariantList{QByteArray("x")},
        QVariantList{QVariant()},
        QVariantList{std::nan("")},
        QVariantList{QVariant::fromValue(Decimal::notANumber())},
        QVariantList{QUrl(s("https://example.com"))},
    };
    for (const auto& value : refused)
        EXPECT_FALSE(zqJSONSerializedString(value).has_value()) << zqJSONString(value).toStdString();

    // What zqJSONCompatible makes of bytes and nulls is accepted.
    EXPECT_EQ(
        zqJSONSerializedString(zqJSONCompatible(QVariantList{QByteArray("\xfb\xff", 2), QVariant::fromValue(nullptr)})),
        s(R"(["-_8"])"));
}

TEST(JsonWriter, PrettyFormForPeople)
{
    const QVariantMap info{
        {s("workspaceId"), s("w/1")},
        {s("apiVersion"), 3},
        {s("list"), QVariantList{1, 2}},
        {s("empty"), QVariantMap{}},
    };
    EXPECT_EQ(jsonPrettyData(info).toStdString(), "{\n"
                                                  "  \"apiVersion\" : 3,\n"
                                                  "  \"empty\" : {},\n"
                                                  "  \"list\" : [\n"
                                                  "    1,\n"
                                                  "    2\n"
                                                  "  ],\n"
                                                  "  \"workspaceId\" : \"w/1\"\n"
                                                  "}");
    EXPECT_TRUE(jsonPrettyData(QVariantList{QByteArray("x")}).isEmpty());
}

namespace {

struct Header
{
    QString checksum;
    qint64 size = 0;
    qint64 time = 0;

    QVariant toJSONValue() const
    {
        return QVariantMap{{s("c"), checksum}, {s("s"), size}, {s("t"), time}, {s("v"), 1}};
    }
    static std::optional<Header> fromJSONValue(const QVariant& json)
    {
        const QVariantMap map = json.toMap();
        if (map.value(s("v")).toLongLong() != 1 || map.value(s("c")).typeId() != QMetaType::QString)
            return std::nullopt;
        return Header{map.value(s("c")).toString(), map.value(s("s")).toLongLong(), map.value(s("t")).toLongLong()};
    }
};

} // namespace

TEST(JsonWriter, TypedCoding)
{
    const auto data = jsonEncode(Header{s("ab/c"), 120, 1709640000});
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->toStdString(), R"({"c":"ab/c","s":120,"t":1709640000,"v":1})");
    const auto back = jsonDecode<Header>(*data);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->checksum, s("ab/c"));
    EXPECT_EQ(back->size, 120);
    EXPECT_EQ(back->time, 1709640000);

    const auto broken = jsonDecode<Header>("{\"c\":1");
    ASSERT_FALSE(broken.ok());
    EXPECT_FALSE(broken.error().message.isEmpty());
    EXPECT_FALSE(jsonDecode<Header>(R"({"c":"x","v":2})").ok());
}
