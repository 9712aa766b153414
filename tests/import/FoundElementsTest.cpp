/*
 * Checks the values an import finds on a page: how dates are ranked, how near two elements count
 * as neighbours, and what survives a trip through an archive. The tests build elements by hand,
 * set page and boxes directly and compare the results with worked numbers, so a changed formula or
 * archive key shows up here.
 */
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "import/analyze/QYFoundTerm.h"

#include <gtest/gtest.h>

namespace {

TEST(FoundDate, SortWeightFollowsPageThenPosition)
{
    QYFoundDate date(QDateTime::currentDateTimeUtc());
    // The weight is (10000 - page) * 10000 * 1000 + y * 10000 + x. A date with neither page nor
    // box therefore gets 10000 * 10000 * 1000.
    EXPECT_EQ(date.sortWeight(), 100000000000LL);
    date.page = 1;
    date.bbox = QRectF(50, 700, 10, 10);
    // Moving on one page costs ten million, more than y = 700 and x = 50 add together.
    EXPECT_EQ(date.sortWeight(), 9999LL * 10000 * 1000 + 7000000 + 50);
}

TEST(FoundElement, DistanceToNeighbours)
{
    struct Case
    {
        QRectF other;
        double expected;
    };
    QYFoundElement element(QStringLiteral("Total"));
    element.bbox = QRectF(100, 100, 50, 10);
    element.pageBox = QRectF(0, 0, 600, 800);
    // A gap is scaled by the page side it runs along and taken from 1: 60 of 600 points across and
    // 80 of 800 down both give 1 - 0.1 = 0.9. Zero covers boxes without a gap as well as gaps
    // wider than the page; -1 means the boxes share neither line nor column.
    const Case cases[] = {
        {QRectF(120, 102, 50, 10), 0.0},  // overlapping
        {QRectF(150, 100, 40, 10), 0.0},  // touching on the line
        {QRectF(210, 100, 40, 10), 0.9},  // 60 points to the right on the same line
        {QRectF(850, 100, 40, 10), 0.0},  // 700 points: clamped
        {QRectF(100, 190, 50, 10), 0.9},  // 80 points below in the same column
        {QRectF(300, 300, 40, 10), -1.0}, // diagonal
    };
    for (const Case& c : cases)
        EXPECT_NEAR(element.normalizedDistanceToRect(c.other), c.expected, 1e-9) << c.other.x() << "," << c.other.y();
    // With no page size there is nothing to scale by, and the result is 1.
    element.pageBox = QRectF();
    EXPECT_EQ(element.normalizedDistanceToRect(QRectF(210, 100, 40, 10)), 1.0);
}

TEST(FoundNumber, ArchiveKeepsValueTextAndDebugInfoOnly)
{
    // The integer counts units of the last decimal place, so 123456 with 2 places is 1234.56.
    QYFoundNumber number(123456, 2);
    number.page = 2;
    number.bbox = QRectF(1, 2, 3, 4);
    number.string = QStringLiteral("1.234,56");
    number.numberString = QStringLiteral("1.234,56");
    number.debugInfo = std::make_shared<QVariantMap>(QVariantMap{{QStringLiteral("why"), QStringLiteral("label")}});
    number.grossWeight = 3;
    number.currencyCode = QStringLiteral("EUR");
    number.features = std::make_shared<QVariantMap>();
    QVariantMap archive;
    number.encodeWithCoder(archive);

    QYFoundNumber read;
    read.initWithCoder(archive);
    EXPECT_EQ(read.integerValue(), 123456);
    EXPECT_EQ(read.value().value<Decimal>(), Decimal::fromString(u"1234.56"));
    EXPECT_EQ(read.numberString, QStringLiteral("1.234,56"));
    EXPECT_EQ(read.page, 2);
    EXPECT_EQ(read.bbox, QRectF(1, 2, 3, 4));
    ASSERT_TRUE(read.debugInfo);
    EXPECT_EQ(read.debugInfo->value(QStringLiteral("why")).toString(), QStringLiteral("label"));
    // These three were set before encoding but are not archived, so the number read back still has
    // its defaults.
    EXPECT_EQ(read.grossWeight, 0);
    EXPECT_TRUE(read.currencyCode.isEmpty());
    EXPECT_FALSE(read.features);
    EXPECT_EQ(QYFoundNumber(-5, 2).decimalNumber(), Decimal::fromString(u"-0.05"));
}

TEST(FoundNumber, ValidateFeatureRecordsWhenThereIsAMap)
{
    QYFoundNumber number(100, 2);
    // The result is value times factor, 0.5 * 2 = 1.0, whether or not there is a map to record it
    // in.
    EXPECT_EQ(number.validateFeature(QStringLiteral("gross"), 0.5, 2), 1.0);
    number.features = std::make_shared<QVariantMap>();
    EXPECT_EQ(number.validateFeature(QStringLiteral("gross"), 0.5, 2), 1.0);
    EXPECT_EQ(number.features->value(QStringLiteral("1-gross-value")).toDouble(), 0.5);
    EXPECT_EQ(number.features->value(QStringLiteral("1-gross-factor")).toDouble(), 2.0);
    EXPECT_EQ(number.features->value(QStringLiteral("1-gross-weight")).toDouble(), 1.0);
}

TEST(FoundElement, PlainElementHasNoValueAndTermArchivesTheBase)
{
    EXPECT_FALSE(QYFoundElement(QStringLiteral("x")).value().isValid());
    QYFoundTerm term(QStringLiteral("Rechnung"));
    term.termInfo = 5;
    term.key = QStringLiteral("title");
    QVariantMap archive;
    term.encodeWithCoder(archive);
    // QVariantMap sorts its keys, hence the alphabetical list. The termInfo set above adds no key
    // of its own.
    EXPECT_EQ(archive.keys(),
              (QStringList{QStringLiteral("bbox"), QStringLiteral("key"), QStringLiteral("page"),
                           QStringLiteral("pageBox"), QStringLiteral("string"), QStringLiteral("userInfo")}));
}

} // namespace
