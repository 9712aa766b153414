// Printing a PDF file page by page, here onto a PDF printer.
#include "app/PdfPrinting.h"

#include "pdf/SmartPDFDocument.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PdfPrinting, EveryPageIsPrintedALandscapePageTurnedOntoThePortraitPaper)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.pdf"));
    {
        QPdfWriter writer(source);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("portrait"));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("landscape"));
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(printed);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(72);
    ASSERT_TRUE(PdfPrinting::printTo(source, printer));
    const SmartPDFDocument::Ptr result = SmartPDFDocument::fromFile(printed);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QSizeF size = result->page(i)->bounds(PdfDisplayBox::mediaBox).size();
        EXPECT_LT(size.width(), size.height()) << "page " << i;
    }
    EXPECT_FALSE(PdfPrinting::printTo(dir.filePath(QStringLiteral("missing.pdf")), printer));
}

} // namespace
