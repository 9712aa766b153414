// The report sheet as a user sees it, light and dark: the preview shows white pages with the
// table on them. The pictures go to <build>/screenshots to be looked at.
#include "ReportFixture.h"

#include "export/ExportColumns.h"
#include "export/QYReportController.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentView.h"
#include "print/YQPrintPageView.h"

#include "model/LocalSchema.h"

#include "kit/DarkPalette.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QStyleFactory>

using namespace reporttest;

namespace {

// The share of a picture's pixels in the rectangle that are white, and that are dark (text).
std::pair<double, double> whiteAndInk(const QImage& image, const QRect& rect)
{
    // The rectangle must lie inside the picture and not be empty: pixel() needs valid coordinates,
    // and with no samples the shares would be 0 divided by 0. The caller cuts the rectangle to the
    // picture and asserts its height first.
    int white = 0;
    int ink = 0;
    int all = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. Steps of 2
    // both ways sample about a quarter of the pixels, which is enough for shares.
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            const int gray = qGray(image.pixel(x, y));
            // Grays from 120 to 245, such as the smoothed edges of letters, count as neither white
            // nor ink but stay in the total, so the two shares need not add up to 1.
            white += gray > 245;
            ink += gray < 120;
            ++all;
        }
    return {double(white) / all, double(ink) / all};
}

class ReportSheetScreenshotTest : public ReportFixture
{
};

} // namespace

TEST_F(ReportSheetScreenshotTest, ThePreviewShowsThePagesInLightAndDark)
{
    // The remainders vary the rows: 16 of the 80 receipts get the flag (i % 5) and 9 get a note (i
    // % 9).
    for (int i = 0; i < 80; ++i)
        addReceipt({QStringLiteral("Office supplies %1").arg(i), Decimal::fromString(QStringLiteral("%1.50").arg(i)),
                    Decimal::fromString(u"1.20"), i % 5 == 0,
                    i % 9 == 0 ? QStringLiteral("Paid by card, receipt in the blue folder") : QString()});
    save();
    library->settingsLocal()->setValue(QStringLiteral("lReportTitle"), QStringLiteral("Expenses, first quarter"));
    library->settingsLocal()->setValue(QStringLiteral("lReportSum"), true);
    const QString folder = QStringLiteral(PAPYRANT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // Kept before the first pass changes it, since the light pass and the reset after the loop
    // both need it.
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dark ? darkPalette() : light);
        library->settingsLocal()->setZqReportColumns(
            withVisible(ExportColumns::catalogue(QStringLiteral("EUR"), {}),
                        {QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("category"),
                         QStringLiteral("note"), QStringLiteral("taxNorm"), QStringLiteral("amount")}));
        QYReportController sheet;
        sheet.setLibrary(library);
        sheet.show();
        sheet.setRepresentedObject(documents);
        // The pages are built while the event loop runs, so the pictures wait until the document
        // is complete.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return sheet.printDocument()->isCompleted(); }));
        const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QImage window = sheet.grab().toImage();
        EXPECT_TRUE(window.save(folder + QStringLiteral("/report-sheet-") + name + QStringLiteral(".png")));
        QScrollArea* preview = sheet.scrollView();
        const QImage shown = preview->viewport()->grab().toImage();
        EXPECT_TRUE(shown.save(folder + QStringLiteral("/report-preview-") + name + QStringLiteral(".png")));
        EXPECT_EQ(sheet.pageCountLabel()->text(),
                  QStringLiteral("%1 pages").arg(sheet.printDocument()->pages().size()));

        // The first page sits in the middle of the preview: white paper with text on it.
        const auto view = qobject_cast<YQPrintDocumentView*>(preview->widget());
        ASSERT_TRUE(view);
        // The frame is in the view's unscaled coordinates. With a page at (20, 20) of 600 x 800,
        // zoom 0.5 and the view at (100, 0), it lands at (110, 10) with 300 x 400 pixels. The cut
        // to the picture drops what is scrolled out of sight, and the inset of 4 keeps the page's
        // edge out of the count.
        const QRectF page = view->pages().front()->frame();
        const QRect onScreen = QRectF(page.topLeft() * view->zoom(), page.size() * view->zoom())
                                   .toRect()
                                   .translated(view->pos())
                                   .intersected(shown.rect())
                                   .adjusted(4, 4, -4, -4);
        ASSERT_GT(onScreen.height(), 100);
        const auto [white, ink] = whiteAndInk(shown, onScreen);
        // A page painted in the dark palette's colours would fail here. For the ink, more than one
        // sample in 200 is enough, as text covers little of a page.
        EXPECT_GT(white, 0.5) << "the paper is white in a " << name.toStdString() << " window";
        EXPECT_GT(ink, 0.005) << "with the table's text on it";
        sheet.done(QYReportController::Cancelled);
    }
    QApplication::setPalette(light);
}
