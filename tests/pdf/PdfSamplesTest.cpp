/*
 * Puts the sample PDFs found below a build-time folder through text extraction, rendering and
 * writing. No expected texts are stored: the tests compare results with each other, such as the
 * words with the page's own string, or a written document with the one it came from. The path goes
 * into the trace, so a failure names its file. Without samples the tests are skipped instead of
 * failing.
 */
#include "pdf/SmartPDFDocument.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

// Real invoices with text layers: what holds for every page of every one of them.

namespace {

QStringList samplePaths()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(PAPYRANT_PDF_SAMPLES), {QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    // The directory iterator promises no order; sorting keeps runs comparable.
    paths.sort();
    return paths;
}

QString withoutWhiteSpace(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

// Joins the item texts without separators and drops white space, since the items don't carry the
// gaps between words or lines. What remains must match the page string in content and order.
QString joined(const SmartFoundPage& page)
{
    QString text;
    for (const SmartFoundItem& item : *page.items)
        text += item.text.value();
    return withoutWhiteSpace(text);
}

} // namespace

TEST(PdfSamples, WordsAndLinesCoverThePageTextWithBoxesOnThePage)
{
    const QStringList paths = samplePaths();
    if (paths.isEmpty())
        GTEST_SKIP() << "no sample PDFs in " << PAPYRANT_PDF_SAMPLES;
    int pagesWithText = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto document = SmartPDFDocument::fromFile(path);
        ASSERT_TRUE(document);
        ASSERT_GT(document->pageCount(), 0);
        for (const auto& page : document->smartPages()) {
            const QString string = page->string().value_or(QString());
            const SmartFoundPage words = page->extractFoundWords();
            const SmartFoundPage lines = page->extractFoundPage();
            // The size of the media box moved to the origin, because item boxes count from the
            // page's corner even where the media box starts elsewhere.
            const QRectF media(QPointF(0, 0), page->bounds(PdfDisplayBox::mediaBox).size());
            EXPECT_EQ(words.size, SmartFoundSize(media.size()));
            // Every character of the text is in exactly one word and one line, in order.
            EXPECT_EQ(joined(words), withoutWhiteSpace(string));
            EXPECT_EQ(joined(lines), withoutWhiteSpace(string));
            for (const SmartFoundPage* found : {&words, &lines})
                for (const SmartFoundItem& item : *found->items) {
                    const QRectF box = item.box->cgRect().value();
                    EXPECT_GT(box.width(), 0);
                    EXPECT_GT(box.height(), 0);
                    // Boxes may stick out by two units on each side: on a page 595 wide, x may run
                    // from -2 to 597.
                    EXPECT_TRUE(media.adjusted(-2, -2, 2, 2).contains(box)) << item.text->toStdString();
                    EXPECT_EQ(item.text->trimmed(), *item.text);
                }
            if (!words.items->isEmpty())
                ++pagesWithText;
        }
        // What the feature script receives reads back as it was written.
        const SmartFoundDocument found = document->extractFoundWords(3);
        EXPECT_EQ(SmartFoundDocument::from(found.toData(false).value()), found);
        EXPECT_EQ(found.text, document->string());
    }
    // Guards against a run where extraction finds nothing and the comparisons hold trivially. The
    // counter counts pages, not files: with 5 files the division gives 2, so at least 3 pages need
    // words.
    EXPECT_GT(pagesWithText, paths.size() / 2);
}

TEST(PdfSamples, FirstPagesRenderAndWriteOut)
{
    const QStringList paths = samplePaths();
    if (paths.isEmpty())
        GTEST_SKIP() << "no sample PDFs";
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto document = SmartPDFDocument::fromFile(path);
        ASSERT_TRUE(document);
        const auto image = document->page(0)->renderImage(36);
        ASSERT_TRUE(image.ok());
        // The image must have the size the page reports as drawn after the rendering call.
        EXPECT_EQ(image->size(), document->page(0)->drawnSize());
        (void)document->page(0)->extractEmbeddedImages();
        const auto written = SmartPDFDocument::fromData(document->dataRepresentation().value());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->pageCount(), document->pageCount());
        EXPECT_EQ(written->string(), document->string());
    }
}
