/*
 * Pins the colour components of the kinds through one table and loop, and takes a found identifier
 * through its archive map and back.
 */
#include "detail/KindColors.h"
#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"

#include <gtest/gtest.h>

namespace {

TEST(KindColors, ComponentsOfEachKind)
{
    struct Case
    {
        // Bound to the accessor's own object, which outlives the table, so no colour is copied.
        const QColor& color;
        double red, green, blue;
    };
    const Case cases[] = {
        {KindColors::tabrinoIbanColor(), 1.0, 0.0, 1.0},        {KindColors::tabrinoTaxColor(), 0.5, 0.0, 0.5},
        {KindColors::tabrinoDateColor(), 0.0, 1.0, 0.0},        {KindColors::tabrinoAmountColor(), 1.0, 0.5, 0.0},
        {KindColors::tabrinoIdentColor(), 1.0, 1.0, 0.0},       {KindColors::tabrinoCreditColor(), 0.4223, 0.8185, 0.0},
        {KindColors::tabrinoDebitColor(), 0.7743, 0.0, 0.0529},
    };
    for (const Case& c : cases) {
        // QColor stores 16-bit components, in steps of about 0.000015, so 0.4223 comes back
        // slightly rounded; full alpha comes back exactly.
        EXPECT_NEAR(c.color.redF(), c.red, 1e-4);
        EXPECT_NEAR(c.color.greenF(), c.green, 1e-4);
        EXPECT_NEAR(c.color.blueF(), c.blue, 1e-4);
        EXPECT_EQ(c.color.alphaF(), 1.0);
    }
    // One object for the life of the process; the debit red keeps its trace of blue.
    EXPECT_EQ(&KindColors::tabrinoTaxColor(), &KindColors::tabrinoTaxColor());
    EXPECT_GT(KindColors::tabrinoDebitColor().blueF(), 0.05);
    EXPECT_NEAR(KindColors::withAlpha(KindColors::tabrinoDateColor(), KindColors::kHoverAlpha).alphaF(), 0.25, 1e-3);
}

TEST(FoundKinds, ArchiveLikeTheBaseAndAcceptNoText)
{
    // The braces matter: with parentheses this line would declare a function instead of an object.
    const QYFoundIBAN empty{QString()};
    EXPECT_TRUE(empty.string.isNull());

    QYFoundIdentifier title(QStringLiteral("Invoice 2024-17"));
    title.page = 2;
    QVariantMap archive;
    title.encodeWithCoder(archive);
    // Starts without the title's text and page, so the values compared below can only have come
    // out of the map.
    QYFoundIdentifier back;
    back.initWithCoder(archive);
    EXPECT_EQ(back.string, title.string);
    EXPECT_EQ(back.page, 2);
}

} // namespace
