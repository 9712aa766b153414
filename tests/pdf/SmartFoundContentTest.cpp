/*
 * Pins down the JSON coding of the found-content records: pages, items, boxes, sizes, fonts,
 * documents and extractions. Records are encoded and compared with exact text, then decoded and
 * compared with the original, so both directions have to agree. Decoding is strict about types but
 * lenient about unknown keys, and a failure in either direction gives an empty optional and a
 * logged warning. The geometry helpers, which turn rectangles and sizes into records and back, are
 * checked with small numbers.
 */
#include "pdf/SmartFoundContent.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A failed encoding turns into "none", which equals no expected JSON, so the comparison shows the
// failure instead of throwing.
QByteArray compact(const SmartFoundPage& page)
{
    return page.toData(false).value_or(QByteArray("none"));
}

SmartFoundPage pageFrom(const char* json)
{
    auto page = SmartFoundPage::from(QByteArray(json));
    // An ASSERT can't be used in a function that returns a value, so a failed decoding is recorded
    // here and the test goes on with an empty page.
    EXPECT_TRUE(page.has_value()) << json;
    return page.value_or(SmartFoundPage());
}

} // namespace

TEST(SmartFoundContent, EmptyRecordsEncodeAsEmptyObjectsAndBack)
{
    EXPECT_EQ(SmartFoundPage().toJSONString(), QStringLiteral("{}"));
    EXPECT_EQ(SmartFoundDocument().toJSONString(true), QStringLiteral("{}"));
    EXPECT_EQ(SmartFoundExtraction().toJSONString(), QStringLiteral("{}"));
    EXPECT_EQ(pageFrom("{}"), SmartFoundPage());
    // `from` returns an optional; compared with a plain record, an empty one counts as unequal, so
    // this also proves that decoding succeeded.
    EXPECT_EQ(SmartFoundDocument::from("{}"), SmartFoundDocument());
}

// Absent, null and empty lists are three different things on the way in; on the way out absent
// and null are both left out and an empty list is kept.
TEST(SmartFoundContent, AbsentNullAndEmptyListsStayApart)
{
    struct Case
    {
        const char* json;
        bool hasItems;
        QByteArray encoded;
    };
    const Case cases[] = {
        {R"({})", false, "{}"},
        {R"({"items":null})", false, "{}"},
        {R"({"items":[]})", true, R"({"items":[]})"},
        {R"({"items":[{}]})", true, R"({"items":[{}]})"},
    };
    for (const Case& c : cases) {
        const SmartFoundPage page = pageFrom(c.json);
        EXPECT_EQ(page.items.has_value(), c.hasItems) << c.json;
        EXPECT_EQ(compact(page), c.encoded) << c.json;
    }
}

// The bytes the feature script reads: every key of a page from a text layer and from text
// recognition, in the compact form.
TEST(SmartFoundContent, CompactBytesOfAFullDocument)
{
    SmartFoundDocument document;
    document.author = QStringLiteral("Jörg");
    // A null QString still sets the field, so the key is written as "creator":"" rather than left
    // out.
    document.creator = QString();
    document.source = QStringLiteral("pdf");
    document.text = QStringLiteral("Total 12.50");
    SmartFoundPage page(SmartFoundSize(595, 842));
    SmartFoundItem item(QStringLiteral("Total"), SmartFoundBox(QRectF(72, 80, 200, 12), false));
    item.cf = 0.5;
    page.items = QList<SmartFoundItem>{item};
    document.pages = QList<SmartFoundPage>{page};
    // The compact form has no white space, sorts the keys at each level and gives whole numbers a
    // decimal: the height 12 is written as 12.0. Non-ASCII letters stay as UTF-8 instead of being
    // escaped.
    EXPECT_EQ(document.toData(false).value(),
              QByteArray(R"({"author":"Jörg","creator":"","pages":[{"items":[{"box":{"h":12.0,"w":200.0,"x":72.0,)"
                         R"("y":80.0},"cf":0.5,"text":"Total"}],"size":{"h":842.0,"w":595.0}}],"source":"pdf",)"
                         R"("text":"Total 12.50"})"));
    const auto back = SmartFoundDocument::from(document.toData(false).value());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, document);
}

TEST(SmartFoundContent, FontsDpiAndBlAreCarriedUnchanged)
{
    const QByteArray json = R"({"dpi":300,"fonts":[{"bold":true,"caps":false,"italic":false,"mono":true,)"
                            R"("name":"DejaVuSans","serif":false,"size":9.5,"underline":true}],)"
                            R"("items":[{"bl":3,"font":{"name":"X"},"text":"a"}]})";
    const SmartFoundPage page = pageFrom(json.constData());
    EXPECT_EQ(page.dpi, 300.0);
    ASSERT_TRUE(page.fonts && page.fonts->size() == 1);
    EXPECT_EQ(page.fonts->first().underline, true);
    EXPECT_EQ(page.items->first().bl, 3.0);
    // The second decoding is compared as a record, not as bytes, because numbers may be spelled
    // differently after encoding: an integer 1 comes back as 1.0.
    EXPECT_EQ(pageFrom(compact(page).constData()), page);
}

TEST(SmartFoundContent, WrongTypesFailTheWholeDecodingWithAWarning)
{
    // Errors at several depths and of several kinds: a string where a number belongs, an array for
    // an object and the reverse, a number for a text or a bool, a wrong top level and plain
    // non-JSON. A 1 is not taken for true.
    const char* broken[] = {
        R"({"items":[{"box":{"x":"1"}}]})",
        R"({"size":[]})",
        R"({"items":{}})",
        R"({"items":[3]})",
        R"({"items":[{"text":5}]})",
        R"({"fonts":[{"bold":1}]})",
        R"([])",
        R"(not json)",
    };
    for (const char* json : broken) {
        testsupport::LogCapture log;
        EXPECT_FALSE(SmartFoundPage::from(QByteArray(json)).has_value()) << json;
        // The capture is made anew in each round, so the count starts at zero; one failure must
        // log one warning, however deep the wrong value sits.
        EXPECT_EQ(log.count(QStringLiteral("Thrown error: "), MuraLog::Warning), 1) << json;
    }
    testsupport::LogCapture log;
    EXPECT_FALSE(SmartFoundDocument::from(R"({"pages":[{"items":[{"box":{"x":"1"}}]}]})").has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("Thrown error: ")));
}

TEST(SmartFoundContent, UnknownKeysAreDroppedAndIntegersAccepted)
{
    const SmartFoundPage page = pageFrom(R"({"extra":{"a":1},"items":[{"box":{"x":1,"q":2},"zz":null}]})");
    ASSERT_TRUE(page.items && page.items->size() == 1);
    const SmartFoundBox box = page.items->first().box.value();
    EXPECT_EQ(box.x, 1.0);
    // Keys that were not given stay absent instead of becoming 0, so a box with just an x yields
    // no rectangle.
    EXPECT_FALSE(box.y || box.w || box.h);
    EXPECT_FALSE(box.cgRect().has_value());
    EXPECT_EQ(compact(page), QByteArray(R"({"items":[{"box":{"x":1.0}}]})"));
}

TEST(SmartFoundContent, PrettyFormSortsKeysAndLeavesSlashesPlain)
{
    SmartFoundPage page(SmartFoundSize(10, 20));
    page.items = QList<SmartFoundItem>{SmartFoundItem(QStringLiteral("a/b"), SmartFoundBox(QRectF(1, 2, 3, 4), false))};
    const QString pretty = page.toJSONString(true);
    EXPECT_TRUE(pretty.contains(QStringLiteral("\n"))) << pretty.toStdString();
    EXPECT_TRUE(pretty.contains(QStringLiteral("\"a/b\""))) << pretty.toStdString();
    const qsizetype h = pretty.indexOf(QStringLiteral("\"h\""));
    const qsizetype w = pretty.indexOf(QStringLiteral("\"w\""));
    const qsizetype x = pretty.indexOf(QStringLiteral("\"x\""));
    const qsizetype y = pretty.indexOf(QStringLiteral("\"y\""));
    // The positions in the text show the order: h and w of the item's box come before x and y, and
    // "items" before "size".
    EXPECT_TRUE(h < w && w < x && x < y);
    EXPECT_TRUE(pretty.indexOf(QStringLiteral("\"items\"")) < pretty.indexOf(QStringLiteral("\"size\"")));
    // The compact string escapes the slash as \/ while the pretty one leaves it plain; both are
    // valid JSON for the same text, as the two decodings below confirm.
    EXPECT_TRUE(page.toJSONString(false).contains(QStringLiteral("\"a\\/b\"")));
    EXPECT_EQ(pageFrom(page.toData(false)->constData()), page);
    EXPECT_EQ(pageFrom(page.toData(true)->constData()), page);
}

TEST(SmartFoundContent, NumbersJsonCannotHoldFailTheEncoding)
{
    for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        SmartFoundPage page(SmartFoundSize(10, 20));
        page.items =
            QList<SmartFoundItem>{SmartFoundItem(QStringLiteral("a"), SmartFoundBox(QRectF(bad, 0, 1, 1), false))};
        testsupport::LogCapture log;
        EXPECT_FALSE(page.toData(false).has_value());
        // The string form has no way to report a failure, so it falls back to an empty object,
        // unlike `toData` with its empty optional.
        EXPECT_EQ(page.toJSONString(true), QStringLiteral("{}"));
        // Two warnings, one from each of the two encodings above.
        EXPECT_EQ(log.count(QStringLiteral("Thrown error: "), MuraLog::Warning), 2);
    }
}

TEST(SmartFoundContent, BoxFromRectangleTurnsTheYAxisOver)
{
    const QRectF rect(10, 20, 30, 40);
    const SmartFoundBox reversed(rect, true, QSizeF(100, 200));
    EXPECT_EQ(reversed.x, 10.0);
    // The y is measured from the opposite edge to the rectangle's far side: 200 - 20 - 40 = 140.
    EXPECT_EQ(reversed.y, 140.0);
    EXPECT_EQ(reversed.w, 30.0);
    EXPECT_EQ(reversed.h, 40.0);
    // Without a page size the height counts as 0, which gives 0 - 20 - 40 = -60.
    EXPECT_EQ(SmartFoundBox(rect, true).y, -60.0);
    EXPECT_EQ(SmartFoundBox(rect, false).y, 20.0);
    // Its own inverse.
    EXPECT_EQ(SmartFoundBox(reversed.cgRect().value(), true, QSizeF(100, 200)).cgRect(), rect);
}

TEST(SmartFoundContent, SizeKeepsHeightThenWidth)
{
    // The constructor takes the width first, although the encoded form lists h before w.
    const SmartFoundSize size(595, 842);
    EXPECT_EQ(size.h, 842.0);
    EXPECT_EQ(size.w, 595.0);
    EXPECT_EQ(size.cgSize(), QSizeF(595, 842));
    EXPECT_EQ(SmartFoundSize(QSizeF(1, 2)).h, 2.0);
    SmartFoundSize half;
    half.w = 3;
    // One missing side is enough to have no size at all.
    EXPECT_FALSE(half.cgSize().has_value());
    EXPECT_EQ(SmartFoundPage(size).toJSONString(), QStringLiteral(R"({"size":{"h":842.0,"w":595.0}})"));
}

TEST(SmartFoundContent, ExtractionRecordsHaveTheirCoding)
{
    const QByteArray json = R"({"features":[{"box":{"h":1.0,"w":2.0,"x":3.0,"y":4.0},"score":0.75,)"
                            R"("string":"12.50","type":"amount"}],"text":"t"})";
    const auto extraction = SmartFoundExtraction::from(json);
    ASSERT_TRUE(extraction.has_value());
    EXPECT_EQ(extraction->features->first().type, QStringLiteral("amount"));
    // The bytes can match exactly because the input already has sorted keys, no white space and
    // decimals on its whole numbers.
    EXPECT_EQ(extraction->toData(false).value(), json);
}
