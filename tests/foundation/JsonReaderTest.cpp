/*
 * Checks that JSON text becomes a QVariant tree with exact numbers, or an error that tells what is
 * wrong and often at which byte. Three ways of reading are compared: parseJson() for one text, a
 * JsonReader kept over many texts, and outlineJson(), which reports only the outermost kind and
 * one key's text. parseJson() serves as the measure for the other two. Damaged input comes from a
 * seeded number sequence, so a failing round can be repeated.
 */
#include "foundation/JsonReader.h"
#include "foundation/Decimal.h"

#include <gtest/gtest.h>

namespace {

// For texts that must be valid. A failure is reported with the reader's message, but the test goes
// on with an empty QVariant, so the comparisons after it may fail as well.
QVariant parse(const QByteArray& text)
{
    const auto value = parseJson(text);
    EXPECT_TRUE(value.ok()) << text.constData() << ": " << value.error().message.toStdString();
    return value.value_or(QVariant());
}

Decimal dec(const char* text)
{
    return Decimal::fromString(QString::fromLatin1(text));
}

// A small deterministic sequence of numbers for damaging texts.
struct Numbers
{
    // The whole state of the sequence: the same seed gives the same edits in the same order.
    quint32 seed;
    quint32 operator()()
    {
        // Unsigned arithmetic wraps at 32 bits, which is well defined and serves as the modulus of
        // this linear congruential step.
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of such a sequence repeat after very few steps; dropping eight makes the
        // small remainders taken by the callers vary more.
        return seed >> 8;
    }
};

// One deterministic edit at a place `next` chooses: a byte changed, dropped or inserted.
template <class Next>
void damageOnce(QByteArray& text, Next& next)
{
    // The text must not be empty, or the remainder would divide by zero. The place is always below
    // the size, so an insertion lands before an existing byte and never after the last. An edit
    // can also shorten a one-byte text to nothing, which a caller making several edits has to
    // check.
    const qsizetype at = qsizetype(next() % quint32(text.size()));
    switch (next() % 3) {
    case 0: text[at] = char(next() & 0xff); break;
    case 1: text.remove(at, 1); break;
    default: text.insert(at, char(next() & 0xff)); break;
    }
}

} // namespace

TEST(JsonReader, ValueTypes)
{
    // The written form decides the type: 1 and -2 are qint64, while 1.50 and 1e3 are Decimal,
    // although 1e3 is a whole number. An empty object still is a map, and null is a value of its
    // own type rather than an invalid QVariant.
    const QVariantMap map =
        parse(R"({"i":1,"n":-2,"f":1.50,"e":1e3,"s":"x/y","t":true,"z":null,"a":[1,"2"],"o":{}})").toMap();
    ASSERT_EQ(map.size(), 9);
    EXPECT_EQ(map[QStringLiteral("i")].metaType(), QMetaType::fromType<qint64>());
    EXPECT_EQ(map[QStringLiteral("n")].toLongLong(), -2);
    EXPECT_EQ(map[QStringLiteral("f")].metaType(), QMetaType::fromType<Decimal>());
    EXPECT_EQ(map[QStringLiteral("f")].value<Decimal>(), dec("1.5"));
    EXPECT_EQ(map[QStringLiteral("e")].value<Decimal>(), Decimal(1000));
    EXPECT_EQ(map[QStringLiteral("s")].toString(), QStringLiteral("x/y"));
    EXPECT_EQ(map[QStringLiteral("t")].metaType(), QMetaType::fromType<bool>());
    EXPECT_EQ(map[QStringLiteral("z")].metaType(), QMetaType::fromType<std::nullptr_t>());
    EXPECT_EQ(map[QStringLiteral("a")].toList(), (QVariantList{qint64(1), QStringLiteral("2")}));
    EXPECT_EQ(map[QStringLiteral("o")].metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_TRUE(map[QStringLiteral("o")].toMap().isEmpty());
}

TEST(JsonReader, NumbersKeepTheirExactValue)
{
    struct Case
    {
        const char* json;
        QMetaType type;
        const char* text; // Decimal text, or the integer
    };
    // The first two rows are the limits of qint64. One step beyond either limit,
    // 9223372036854775808 or -9223372036854775809, the value moves to Decimal with all its digits
    // instead of wrapping or losing precision. The last row has 35 decimals, far more than a
    // double can hold.
    const Case cases[] = {
        {"9223372036854775807", QMetaType::fromType<qint64>(), "9223372036854775807"},
        {"-9223372036854775808", QMetaType::fromType<qint64>(), "-9223372036854775808"},
        {"9223372036854775808", QMetaType::fromType<Decimal>(), "9223372036854775808"},
        {"18446744073709551616", QMetaType::fromType<Decimal>(), "18446744073709551616"},
        {"-9223372036854775809", QMetaType::fromType<Decimal>(), "-9223372036854775809"},
        {"123456789012345678901234567890", QMetaType::fromType<Decimal>(), "123456789012345678901234567890"},
        {"0.1", QMetaType::fromType<Decimal>(), "0.1"},
        {"19.99", QMetaType::fromType<Decimal>(), "19.99"},
        {"-0.000001", QMetaType::fromType<Decimal>(), "-0.000001"},
        {"2.5E-3", QMetaType::fromType<Decimal>(), "0.0025"},
        {"0.30000000000000000000000000000000001", QMetaType::fromType<Decimal>(),
         "0.30000000000000000000000000000000001"},
    };
    for (const auto& c : cases) {
        const QVariant v = parse(QByteArray("[") + c.json + "]").toList().value(0);
        EXPECT_EQ(v.metaType(), c.type) << c.json;
        if (c.type == QMetaType::fromType<qint64>())
            EXPECT_EQ(QString::number(v.toLongLong()).toStdString(), c.text);
        else
            EXPECT_EQ(v.value<Decimal>().toString().toStdString(), c.text) << c.json;
    }
    // Beyond the decimal's range a double still holds the value; beyond the double's it is an error.
    EXPECT_EQ(parse("[1e200]").toList().value(0).metaType(), QMetaType::fromType<double>());
    struct Tiny
    {
        const char* json;
        QVariant value;
    };
    // A Decimal is used only where it holds the number exactly. 1.5e-127 is 15 times 10^-128 and
    // fits; 1.5e-128 would need the exponent -129, so it stays a double. Zero fits whatever its
    // exponent says, so 0e-200 is a Decimal, and -0.0 equals plain zero.
    const Tiny tiny[] = {
        {"1e-200", 1e-200},
        {"-2.5E-150", -2.5e-150},
        {"1.5e-128", 1.5e-128},   // the decimal would round it to 2e-128
        {"9.96e-127", 9.96e-127}, // and this one to 1e-126
        {"1e-128", QVariant::fromValue(Decimal(1, -128, false))},
        {"1.5e-127", QVariant::fromValue(Decimal(15, -128, false))},
        {"0e-200", QVariant::fromValue(Decimal())},
        {"-0.0", QVariant::fromValue(Decimal())},
    };
    for (const auto& c : tiny) {
        const QVariant v = parse(QByteArray("[") + c.json + "]").toList().value(0);
        // The type is compared on its own, because QVariant can treat numbers of different types
        // as equal.
        EXPECT_EQ(v.metaType(), c.value.metaType()) << c.json;
        EXPECT_EQ(v, c.value) << c.json;
    }
    // No double can hold 1e400 and infinity is not accepted in its place, so reading fails and the
    // message quotes the number.
    const auto failed = parseJson("[1e400]");
    ASSERT_FALSE(failed);
    const QString error = failed.error().message;
    EXPECT_TRUE(error.contains(QStringLiteral("1e400"))) << error.toStdString();
}

TEST(JsonReader, TextAndEscapes)
{
    // The escapes d83d and de00 are the two halves of one character beyond the 16-bit range and
    // must be joined; the raw string keeps the backslashes for the reader to decode.
    EXPECT_EQ(parse(R"(["\u00e9\ud83d\ude00 \"q\" \\ \/ \n\t"])").toList().value(0).toString(),
              QString::fromUtf8("é😀 \"q\" \\ / \n\t"));
    EXPECT_EQ(parse("[\"\xc3\xa4\xe2\x82\xac\"]").toList().value(0).toString(), QString::fromUtf8("ä€"));
    // Later duplicates win, as in a dictionary built entry by entry.
    EXPECT_EQ(parse(R"({"a":1,"a":2})").toMap().value(QStringLiteral("a")).toLongLong(), 2);
    EXPECT_EQ(parse("\"top\"").toString(), QStringLiteral("top"));
    EXPECT_EQ(parse("  [ ]  ").toList().size(), 0);
}

// A text that begins with U+FEFF keeps it, in values and keys, written raw or escaped; only a
// mark before the whole document is the encoding's and is skipped.
TEST(JsonReader, LeadingByteOrderMarkOfATextIsKept)
{
    const QString mark(QChar(0xfeff));
    struct Case
    {
        QByteArray json;
        QString text;
    };
    const Case cases[] = {
        {"\"\xef\xbb\xbfx\"", mark + u'x'}, {"\"\\ufeffx\"", mark + u'x'},
        {"\"\xef\xbb\xbf\"", mark},         {"\"\xef\xbb\xbf\xef\xbb\xbfx\"", mark + mark + u'x'},
        {"\"x\xef\xbb\xbf\"", u'x' + mark},
    };
    // One reader serves all cases, so keys it has met earlier are present when the later ones are
    // read.
    JsonReader reader;
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.json).toString(), c.text) << c.json.toHex().constData();
        EXPECT_EQ(parse("[" + c.json + "]").toList().value(0).toString(), c.text) << c.json.toHex().constData();
        // Keys: the short ones go through the reader's key table, a long one around it.
        const QString longKey = c.text + QString(60, u'k');
        // Takes off the closing quote, adds 60 letters and closes the text again, so the long key
        // starts with the same bytes as the short one.
        const QByteArray longJson = c.json.chopped(1) + QByteArray(60, 'k') + '"';
        // In the second round the reader has already met the same short key, so both a first and a
        // repeated reading are checked.
        for (int round = 0; round < 2; ++round) {
            const auto map = reader.parse("{" + c.json + ":1," + longJson + ":2}");
            ASSERT_TRUE(map) << c.json.toHex().constData();
            // QMap returns its keys sorted; the short key is the beginning of the long one and so
            // comes first.
            EXPECT_EQ(map->toMap().keys(), (QStringList{c.text, longKey})) << c.json.toHex().constData();
        }
    }
    EXPECT_EQ(parse("\xef\xbb\xbf\"x\"").toString(), QStringLiteral("x"));
    EXPECT_EQ(parse("\xef\xbb\xbf\"\xef\xbb\xbfx\"").toString(), mark + u'x');
}

TEST(JsonReader, BadInputGivesAClearError)
{
    struct Case
    {
        QByteArray json;
        const char* inError;
    };
    // Byte positions count from 1. In [1,] the bracket at byte 4 stands where a value is due, and
    // for a lone { the error is at byte 2, just past the end. Rows that name only "byte" leave the
    // position open. The last row passes its length, as the text contains a zero byte.
    const Case cases[] = {
        {"", "byte"},
        {"{", "byte 2"},
        {"[1,]", "byte 4"},
        {R"({"a"})", "byte 5"},
        {"tru", "byte"},
        {"[1] x", "byte 5"},
        {"{'a':1}", "byte 2"},
        {"01", "byte"},
        {"[NaN]", "byte"},
        {"\"abc", "byte"},
        {"[\"a\x01\"]", "control character"},
        {R"(["\ud800"])", "surrogate"},
        {R"(["\ude00x"])", "surrogate"},
        // Invalid UTF-8: a stray continuation byte, a truncated sequence, an overlong form,
        // an encoded surrogate, a byte that never occurs.
        {"[\"\x80\"]", "UTF-8"},
        {"[\"\xc3\"]", "UTF-8"},
        {"[\"\xc0\xaf\"]", "UTF-8"},
        {"[\"\xed\xa0\x80\"]", "UTF-8"},
        {"[\"\xff\"]", "UTF-8"},
        {QByteArray("[\"a\0b\"]", 7), "byte"},
    };
    for (const auto& c : cases) {
        const auto failed = parseJson(c.json);
        ASSERT_FALSE(failed.ok()) << c.json.constData();
        const QString error = failed.error().message;
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.inError)))
            << c.json.constData() << " -> " << error.toStdString();
    }
    EXPECT_FALSE(parseJson("[1,]").ok());
}

TEST(JsonReader, NestingIsBounded)
{
    // The limit has to stop the reader long before the end of this text; nesting without a bound
    // could use up the stack of a reader that calls itself for each level.
    const auto tooDeep = parseJson(QByteArray(100000, '['));
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_TRUE(tooDeep.error().message.contains(QStringLiteral("nesting deeper than 256 levels")))
        << tooDeep.error().message.toStdString();

    const QByteArray deep = QByteArray(256, '[') + QByteArray(256, ']');
    EXPECT_TRUE(parseJson(deep).ok());
    // One more pair of brackets makes 257 levels, the first depth that is refused.
    EXPECT_FALSE(parseJson(QByteArray(1, '[') + deep + "]").ok());

    // Objects count as levels just like arrays, and the number inside the innermost one adds none:
    // 20 objects pass with a limit of 20 and fail with 19. The message names the limit that was
    // passed, not the default.
    QByteArray objects;
    for (int i = 0; i < 20; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(20, '}');
    EXPECT_TRUE(parseJson(objects, 20).ok());
    const auto objectsTooDeep = parseJson(objects, 19);
    ASSERT_FALSE(objectsTooDeep.ok());
    EXPECT_TRUE(objectsTooDeep.error().message.contains(QStringLiteral("19 levels")));
}

TEST(JsonReader, DamagedTextNeverCrashes)
{
    // Deterministic damage to a valid record: flipped, dropped and inserted bytes, and every
    // truncation. Each result is either a tree or an error text.
    const QByteArray valid =
        R"({"uid":"x1","gross":12.50,"tags":{"a":true},"list":[1,-2e-3,null,"\u00e9"],"n":"B\u00fcro"})";
    Numbers next{12345u};
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = valid;
        // One to four edits for each copy.
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            damageOnce(damaged, next);
            // damageOnce() cannot work on an empty text, so the remaining edits are left out.
            if (damaged.isEmpty())
                break;
        }
        const auto value = parseJson(damaged);
        // Some edits leave valid JSON, for example a changed letter inside a string, so either
        // outcome is accepted; a failure without a message is not.
        EXPECT_TRUE(value.ok() || !value.error().message.isEmpty()) << damaged.toStdString();
    }
    // Every proper beginning of the record, the empty one included, lacks the closing brace, so
    // here reading must fail each time.
    for (qsizetype n = 0; n < valid.size(); ++n) {
        const auto value = parseJson(valid.left(n));
        ASSERT_FALSE(value.ok());
        EXPECT_FALSE(value.error().message.isEmpty());
    }
}

// A reader of many texts shares keys between them; every text still reads exactly as alone: keys
// that meet in the reader's table (same length and outer bytes), long and non-ASCII keys, repeated
// keys (the last value counts), keys out of order, and a damaged text between good ones.
TEST(JsonReader, ReaderOfManyTextsReadsEachAsAlone)
{
    // Both keys have the same length and differ only in their last letter, so comparing the length
    // and the beginning would confuse them.
    const QByteArray long1 = "\"" + QByteArray(60, 'k') + "a\"";
    const QByteArray long2 = "\"" + QByteArray(60, 'k') + "b\"";
    // The keys abc, axc and ayc differ only in the middle and also meet at different depths, so an
    // inner object is read while the outer one is unfinished. The literal with the umlaut is split
    // because a hex escape takes in every hex digit that follows, and the c of "cher" is one.
    const QByteArray texts[] = {
        R"({"_id":"a","_v":1,"date":20240101,"gross":12.50,"title":"x"})",
        R"({"abc":1,"axc":2,"ayc":{"abc":3,"axc":[4,{"abc":5}]}})",
        R"({"axc":1,"abc":2})",
        "{" + long1 + ":1," + long2 + ":2}",
        "{\"B\xc3\xbc"
        "cher\":1,\"Bucher\":2,\"\":3,\"\\u00fc\":4}",
        R"({"k":1,"k":2,"j":{"k":3,"k":[]}})",
        R"({"z":1,"y":2,"x":3})",
        R"({"title":"\ud800"})",
        R"({"_id":"b","_v":2,"date":20240102,"title":"y","hide":false})",
        R"({})",
        R"([{"a":1},{"a":2,"b":{}}])",
    };
    // The order of the texts matters, since the reader carries its keys from one to the next: the
    // text with the broken surrogate must not disturb those after it.
    JsonReader reader;
    for (const QByteArray& text : texts) {
        const auto alone = parseJson(text);
        const auto read = reader.parse(text);
        ASSERT_EQ(read.ok(), alone.ok()) << text.constData();
        if (alone) {
            EXPECT_EQ(*read, *alone) << text.constData();
        } else {
            EXPECT_EQ(read.error().message, alone.error().message) << text.constData();
        }
    }
    // The comparison above would not notice a mistake that both ways of reading share, so these
    // values are written out. The inner k ends as an empty list: the later value replaces the
    // earlier one even when its type differs.
    const QVariantMap repeated = reader.parse(R"({"k":1,"k":2,"j":{"k":3,"k":[]}})")->toMap();
    EXPECT_EQ(repeated.value(QStringLiteral("k")), QVariant(qint64(2)));
    EXPECT_EQ(repeated.value(QStringLiteral("j")).toMap().value(QStringLiteral("k")), QVariant(QVariantList()));
    const QVariantMap nonAscii = reader
                                     .parse("{\"B\xc3\xbc"
                                            "cher\":1,\"Bucher\":2}")
                                     ->toMap();
    // Sorted by character code, u comes before ü, so Bucher is first although it was written
    // second.
    EXPECT_EQ(nonAscii.keys(), (QStringList{QStringLiteral("Bucher"), QStringLiteral("B\u00fccher")}));
}

// Reading a text for its outline takes and refuses exactly what parsing it does, with the same
// message: bad input, numbers at and beyond both ends of the range, nesting at its bound, and
// damaged copies of a record.
TEST(JsonReader, OutlineAcceptsAndRefusesWhatParsingDoes)
{
    // No outcome is noted beside these texts, because parseJson() decides each one below. The row
    // of numbers around the ends of the double range matters most: an outline that skipped numbers
    // without working out their value would accept 1e999, which parsing may refuse.
    QList<QByteArray> texts = {
        "",
        "{",
        "[1,]",
        R"({"a"})",
        "[1] x",
        "01",
        "[NaN]",
        "[\"a\x01\"]",
        R"(["\ud800"])",
        "[\"\xc3\"]",
        "[\"\xed\xa0\x80\"]",
        QByteArray("[\"a\0b\"]", 7),
        "[1e999]",
        "[-1e999]",
        "[1e308, 1.7976931348623157e308, 4.9e-324, 1e-400, 1.5e-128]",
        R"({"a":1e999,"_type":"doc"})",
        "17",
        "\"text\"",
        "null",
        QByteArray(256, '[') + QByteArray(256, ']'),
        QByteArray(257, '[') + QByteArray(257, ']'),
        QByteArray(100000, '['),
    };
    const QByteArray valid =
        R"({"_type":"doc","gross":12.50,"tags":{"a":true},"list":[1,-2e-3,null,"\u00e9"],"n":"B\u00fcro"})";
    Numbers next{4711u};
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = valid;
        // Each copy starts from the full record and gets a single edit, so damageOnce() never
        // meets an empty text.
        damageOnce(damaged, next);
        texts.append(damaged);
    }
    for (const QByteArray& text : texts) {
        const auto parsed = parseJson(text);
        const auto outline = outlineJson(text, "_type");
        // Has to stop the test on a mismatch, as the code below reads either the value or the
        // error of both results.
        ASSERT_EQ(outline.ok(), parsed.ok()) << text.left(200).toStdString();
        if (!parsed.ok()) {
            EXPECT_EQ(outline.error().message, parsed.error().message) << text.left(200).toStdString();
            continue;
        }
        const QVariant& value = *parsed;
        // Strings, numbers, booleans and null at the top all count as other.
        const auto kind = value.typeId() == QMetaType::QVariantMap    ? JsonOutline::Kind::object
                          : value.typeId() == QMetaType::QVariantList ? JsonOutline::Kind::array
                                                                      : JsonOutline::Kind::other;
        EXPECT_EQ(outline->kind, kind) << text.left(200).toStdString();
        // toMap() gives an empty map for anything that is not an object, so the looked-up value is
        // then invalid and the expected text is absent. No separate branch for arrays and single
        // values is needed.
        const QVariant type = value.toMap().value(QStringLiteral("_type"));
        EXPECT_EQ(outline->text, type.typeId() == QMetaType::QString ? std::optional(type.toString()) : std::nullopt)
            << text.left(200).toStdString();
    }
}

// The outline names the outermost object's key only: of a repeated key the last value, a key
// written with escapes by its text, never a key of an inner object or of an array's object.
TEST(JsonReader, OutlineNamesTheOutermostKeysLastText)
{
    struct Case
    {
        QByteArray json;
        JsonOutline::Kind kind;
        std::optional<QString> text;
    };
    // A later value of another type also takes away an earlier text: "doc" followed by 7 gives
    // none, while 7 followed by "tag" gives "tag". The escape 005f is the underscore, so keys have
    // to be compared after decoding. "_typ" and "_types" check that neither a shorter nor a longer
    // key is taken for the one asked for.
    const Case cases[] = {
        {R"({"_type":"doc","a":1})", JsonOutline::Kind::object, QStringLiteral("doc")},
        {R"({"a":{"_type":"doc"},"b":[{"_type":"x"}]})", JsonOutline::Kind::object, std::nullopt},
        {R"({"a":{"_type":"inner"},"_type":"outer"})", JsonOutline::Kind::object, QStringLiteral("outer")},
        {R"({"_type":"doc","_type":7})", JsonOutline::Kind::object, std::nullopt},
        {R"({"_type":7,"_type":"tag"})", JsonOutline::Kind::object, QStringLiteral("tag")},
        {R"({"_type":{"_type":"x"}})", JsonOutline::Kind::object, std::nullopt},
        {R"({"_type":["doc"]})", JsonOutline::Kind::object, std::nullopt},
        {R"({"\u005ftype":"B\u00fcro"})", JsonOutline::Kind::object, QStringLiteral("B\u00fcro")},
        {R"({"_typ":"doc","_types":"doc"})", JsonOutline::Kind::object, std::nullopt},
        {R"({"_type":""})", JsonOutline::Kind::object, QString()},
        {R"([{"_type":"doc"}])", JsonOutline::Kind::array, std::nullopt},
        {R"("_type")", JsonOutline::Kind::other, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto outline = outlineJson(c.json, "_type");
        ASSERT_TRUE(outline.ok()) << c.json.constData();
        EXPECT_EQ(outline->kind, c.kind) << c.json.constData();
        EXPECT_EQ(outline->text, c.text) << c.json.constData();
    }
}
