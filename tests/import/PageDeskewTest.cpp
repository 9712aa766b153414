#include "OcrTestMain.h"
#include "ScanImages.h"

#include "import/ocr/PageDeskew.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A page of table rows, the kind whose skew splits its rows.
QImage tablePage(QList<QRectF>* amounts = nullptr)
{
    QImage page = scanimages::blankPage();
    for (int row = 0; row < 24; ++row) {
        const QString amount = QStringLiteral("%1,00").arg(100 + row * 7);
        const QList<QRectF> ink = scanimages::drawLine(
            page, QStringLiteral("Position %1 Beschreibung der Leistung          %2").arg(row + 1).arg(amount), 60,
            100 + row * 26, {amount});
        if (amounts)
            amounts->append(ink[0]);
    }
    return page;
}

} // namespace

TEST(PageDeskewTest, AnAskewPageIsTurnedBackAndItsBoxesGoBackOntoTheScan)
{
    QList<QRectF> amounts;
    const QImage straight = tablePage(&amounts);
    for (const double degrees : {-3.0, -1.2, 0.8, 2.5}) {
        const QImage scan = scanimages::turned(straight, degrees);
        const PageDeskew deskew(scan);
        EXPECT_NEAR(deskew.skew(), degrees, 0.2) << degrees;
        EXPECT_EQ(deskew.straight().size(), scan.size());
        // An amount's box on the straightened page (where it stood before the turn) comes back to
        // where the turn put it on the scan, within a few pixels.
        const QRectF ink = amounts[10];
        const QRect onStraight(
            qRound(ink.x() * scanimages::kPixelsPerPoint), qRound(ink.y() * scanimages::kPixelsPerPoint),
            qRound(ink.width() * scanimages::kPixelsPerPoint), qRound(ink.height() * scanimages::kPixelsPerPoint));
        const QPointF expected = scanimages::turn(scan.size(), degrees).map(QRectF(onStraight).center());
        const QPointF mapped = QRectF(deskew.onScannedPage(onStraight)).center();
        EXPECT_NEAR(mapped.x(), expected.x(), 6) << degrees;
        EXPECT_NEAR(mapped.y(), expected.y(), 6) << degrees;
        EXPECT_EQ(deskew.onScannedPage(onStraight).size(), onStraight.size());
    }
}

TEST(PageDeskewTest, StraightBlankTinyAndTurnedPagesAreLeftAlone)
{
    const QImage straight = tablePage().convertToFormat(QImage::Format_Grayscale8);
    QImage blank = scanimages::blankPage().convertToFormat(QImage::Format_Grayscale8);
    QImage tiny(20, 20, QImage::Format_Grayscale8);
    tiny.fill(Qt::white);
    for (const QImage& page : {straight, blank, tiny, QImage()}) {
        const PageDeskew deskew(page);
        EXPECT_EQ(deskew.skew(), 0);
        EXPECT_EQ(deskew.straight(), page);
        EXPECT_EQ(deskew.onScannedPage(QRect(10, 20, 30, 40)), QRect(10, 20, 30, 40));
    }
    // Far more than a sheet laid askew: a page on its side is no case for straightening.
    EXPECT_EQ(PageDeskew(scanimages::turned(tablePage(), 30)).skew(), 0);
}
