/*
 * Draws synthetic one-bit pages and checks which ink is reported as text that the list of found
 * words does not cover. Each test starts from the same table page, whose words are all listed, and
 * adds ink without listing it. The result must then hold just the added ink that is shaped like
 * text, ordered from the top down and limited in number.
 */
#include "import/ocr/MissedInk.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <memory>

namespace {

struct PixDeleter
{
    // pixDestroy takes the address of the pointer and clears it, so it is given this function's
    // own copy.
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

constexpr int kTextHeight = 40;

// Ink shaped like text: glyph strokes 5 pixels wide every 12 across `box`.
void drawText(PIX* page, const QRect& box)
{
    // Only whole strokes are drawn, so the ink can end short of the box: a width of 180 gives 15
    // strokes, the last ending at 173. Tests that compare edges use widths that end on a stroke,
    // such as 17 or 173.
    for (int x = box.left(); x + 5 <= box.right() + 1; x += 12)
        pixRasterop(page, x, box.top(), 5, box.height(), PIX_SET, nullptr, 0, 0);
}

void drawSolid(PIX* page, const QRect& box)
{
    pixRasterop(page, box.x(), box.y(), box.width(), box.height(), PIX_SET, nullptr, 0, 0);
}

// A page of table rows whose words were all found: three cells a row.
struct Page
{
    // pixCreate clears the image, and in one-bit depth a set pixel is black, so the page starts
    // white.
    PixPtr pix{pixCreate(2400, 1600, 1)};
    QList<QRect> words;

    Page()
    {
        for (int row = 0; row < 6; ++row)
            for (const int x : {200, 900, 1800}) {
                const QRect word(x, 200 + row * 80, 180, kTextHeight);
                drawText(pix.get(), word);
                words.append(word);
            }
    }
};

// The sides may be off by 6 pixels but top and bottom by only 2, so a region that takes in a
// neighbouring stroke, 12 pixels further on, fails.
bool near(const QRect& found, const QRect& ink)
{
    return std::abs(found.left() - ink.left()) <= 6 && std::abs(found.right() - ink.right()) <= 6
           && std::abs(found.top() - ink.top()) <= 2 && std::abs(found.bottom() - ink.bottom()) <= 2;
}

} // namespace

TEST(MissedInkTest, InkOfTheFoundWordsLeavesNothing)
{
    Page page;
    EXPECT_TRUE(MissedInk::regions(page.pix.get(), page.words).isEmpty());
}

TEST(MissedInkTest, ALoneFigureAndAPhraseNoWordCoversAreFoundFromTheTopDown)
{
    Page page;
    // A rate standing alone in its column of the third row, and a phrase of three words below the table.
    const QRect rate(1500, 360, 17, kTextHeight);
    // The gaps between these words are 17 pixels, as from 373 to 390, and must be bridged: the
    // three come back as one region, 200 to 753, which is 553 wide.
    for (const int x : {200, 390, 580})
        drawText(page.pix.get(), QRect(x, 900, 173, kTextHeight));
    const QRect phrase(200, 900, 553, kTextHeight);
    drawSolid(page.pix.get(), QRect(rate.x(), rate.y(), 5, rate.height()));
    drawSolid(page.pix.get(), QRect(rate.x() + 12, rate.y(), 5, rate.height()));
    const QList<QRect> found = MissedInk::regions(page.pix.get(), page.words);
    // Stops the test on a wrong count, as the lines below index both regions.
    ASSERT_EQ(found.size(), 2);
    EXPECT_TRUE(near(found[0], rate)) << found[0].x() << "," << found[0].y() << " " << found[0].width() << "x"
                                      << found[0].height();
    EXPECT_TRUE(near(found[1], phrase)) << found[1].x() << "," << found[1].y() << " " << found[1].width() << "x"
                                        << found[1].height();
}

TEST(MissedInkTest, RulesSpecksPicturesAndSolidBarsAreNoText)
{
    // Each shape fails as text in its own way: the rules and the speck are only 3 pixels thin, the
    // picture has text-like strokes but is 300 high, and the bar has the height of text but no
    // gaps.
    Page page;
    drawSolid(page.pix.get(), QRect(100, 700, 2200, 3));           // a table rule
    drawSolid(page.pix.get(), QRect(1400, 150, 3, 520));           // a column rule
    drawSolid(page.pix.get(), QRect(600, 1000, 3, 3));             // a speck
    drawText(page.pix.get(), QRect(1600, 1100, 300, 300));         // a picture
    drawSolid(page.pix.get(), QRect(200, 1450, 400, kTextHeight)); // a black bar
    EXPECT_TRUE(MissedInk::regions(page.pix.get(), page.words).isEmpty());
}

TEST(MissedInkTest, WithoutWordsOrABinaryImageThereIsNoMeasure)
{
    Page page;
    // Real unlisted text, so the empty results below come from the missing words or the unusable
    // image and not from a lack of ink.
    drawText(page.pix.get(), QRect(200, 900, 600, kTextHeight));
    EXPECT_TRUE(MissedInk::regions(page.pix.get(), {}).isEmpty());
    EXPECT_TRUE(MissedInk::regions(nullptr, page.words).isEmpty());
    PixPtr grey(pixCreate(100, 100, 8));
    EXPECT_TRUE(MissedInk::regions(grey.get(), page.words).isEmpty());
}

TEST(MissedInkTest, TheRegionsAreBounded)
{
    Page page;
    // Eight blocks a row, starting at 760, below the table's last row, which ends at 640. Gaps of
    // at least 180 across and 30 down keep the blocks apart, so that there are more candidates
    // than the limit.
    for (int i = 0; i < MissedInk::kMostRegions + 10; ++i)
        drawText(page.pix.get(), QRect(100 + (i % 8) * 280, 760 + (i / 8) * 70, 100, kTextHeight));
    const QList<QRect> found = MissedInk::regions(page.pix.get(), page.words);
    ASSERT_EQ(found.size(), MissedInk::kMostRegions);
    EXPECT_LE(found.first().top(), found.last().top());
}
