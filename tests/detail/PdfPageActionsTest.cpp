/*
 * Edits a PDF through PdfPageActions and watches two results: the model in memory, which changes
 * at once, and the bytes given to the write-back callback, which arrive later through the event
 * loop. The fixture's open() wires model, undo manager and callback together and has to run before
 * a test uses the model or the actions. The tests count the entries in written to tell how many
 * write-backs took place, so each added or removed step shifts the expected number.
 */
#include "detail/PdfPageActions.h"

#include "foundation/UndoManager.h"
#include "pdf/SmartPDFDocumentManagerGeneric.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

const QString kThreePages =
    QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/ZUGFeRDv2/correct/symtrax/"
                                      "Beispiele/EN16931/zugferd_2p1_EN16931_1_Teilrechnung.pdf");
const QString kOtherSample =
    QStringLiteral(PAPYRANT_TEST_DATA "/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_Reisekostenabrechnung.pdf");

class PdfPageActionsTest : public ::testing::Test
{
protected:
    // The model comes first because the actions are built on a reference to it. The callback only
    // collects the bytes, so no file is touched.
    void open(const QString& path)
    {
        model = std::make_unique<SmartPDFDocumentManagerGeneric>(path);
        model->undoManager = &undo;
        actions = std::make_unique<PdfPageActions>(*model, [this](const QByteArray& pdf) { written.append(pdf); });
    }
    int pages() const { return model->pdfDoc ? model->pdfDoc->pageCount() : 0; }
    // What the last write-back stored, read back.
    int writtenPages()
    {
        // Needs at least one write-back, so pump until one has arrived before calling this. Bytes
        // that can't be read as a PDF give -1, which no page count can equal.
        const SmartPDFDocument::Ptr back = SmartPDFDocument::fromData(written.last());
        return back ? back->pageCount() : -1;
    }

    // Members are destroyed in reverse order: the actions go before the model they were built on,
    // and the model before the undo manager it points to.
    UndoManager undo;
    std::unique_ptr<SmartPDFDocumentManagerGeneric> model;
    std::unique_ptr<PdfPageActions> actions;
    QList<QByteArray> written;
};

TEST_F(PdfPageActionsTest, RemovingAPageWritesTheDocumentBackAndUndoes)
{
    open(kThreePages);
    ASSERT_EQ(pages(), 3);
    // Holding the page objects lets the test see which page went: after index 1 is removed, the
    // former third page must be the one at index 1.
    const SmartPDFPage::Ptr first = model->page(0);
    const SmartPDFPage::Ptr third = model->page(2);
    ASSERT_TRUE(actions->removePage(1));
    EXPECT_TRUE(written.isEmpty()); // a moment later, on the main thread
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written.size() == 1; }));
    EXPECT_EQ(writtenPages(), 2);
    EXPECT_EQ(model->page(0), first);
    EXPECT_EQ(model->page(1), third);

    ASSERT_TRUE(actions->undo());
    EXPECT_EQ(pages(), 3);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written.size() == 2; }));
    EXPECT_EQ(writtenPages(), 3);
}

TEST_F(PdfPageActionsTest, TheLastPageStays)
{
    open(kThreePages);
    // Valid indexes are 0 to 2 here, so 5 is refused.
    EXPECT_FALSE(actions->removePage(5));
    ASSERT_TRUE(actions->removePage(0));
    ASSERT_TRUE(actions->removePage(0));
    ASSERT_EQ(pages(), 1);
    EXPECT_FALSE(actions->removePage(0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written.size() == 2; }));
    // Write-backs come late, so the extra time gives an unwanted third one the chance to show up
    // before the count is checked.
    testsupport::pumpFor(20);
    EXPECT_EQ(written.size(), 2); // the refused removal wrote nothing
    EXPECT_EQ(pages(), 1);
}

TEST_F(PdfPageActionsTest, RotationsTurnByQuartersAndUndo)
{
    open(kOtherSample);
    // The page's own rotation is the base, so the test holds for a sample that is already turned.
    // Passing false adds 90 degrees, true takes 90 away.
    const int start = model->page(0)->rotation();
    actions->rotate(0, false);
    EXPECT_EQ(model->page(0)->rotation(), (start + 90) % 360);
    actions->rotate(0, true);
    EXPECT_EQ(model->page(0)->rotation(), start);
    for (int i = 0; i < 4; ++i)
        actions->rotate(0, false);
    EXPECT_EQ(model->page(0)->rotation(), start);
    actions->rotate(0, true);
    // A quarter turn back is written as +270 because -90 % 360 stays negative in C++.
    EXPECT_EQ(model->page(0)->rotation(), (start + 270) % 360);
    ASSERT_TRUE(actions->undo());
    EXPECT_EQ(model->page(0)->rotation(), start);
    actions->rotate(7, true); // no such page: the unchanged document is still written back
    // Nine writes: seven rotations of page 0, one undo and the rotation of the page that does not
    // exist.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written.size() == 9; }));
}

TEST_F(PdfPageActionsTest, AppendingPdfPagesAndImages)
{
    open(kThreePages);
    EXPECT_EQ(actions->appendFile(kThreePages), 3);
    EXPECT_EQ(pages(), 6);

    QTemporaryDir dir;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString png = dir.filePath(u"scan.png"_qs);
    ASSERT_TRUE(image.save(png));
    EXPECT_EQ(actions->appendFile(png), 1);
    EXPECT_EQ(pages(), 7);

    EXPECT_EQ(actions->appendFile(dir.filePath(u"missing.pdf"_qs)), 0);
    EXPECT_EQ(pages(), 7);
    // One write for each of the three appendFile calls, the missing file included, although it
    // added no page.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written.size() == 3; }));
    EXPECT_EQ(writtenPages(), 7);
}

TEST(PdfPageActionsMenu, ItemsInOrder)
{
    const QList<PdfPageActions::MenuItem> items = PdfPageActions::menu();
    ASSERT_EQ(items.size(), 5);
    EXPECT_STREQ(items[0].title, "Rotate page to the left");
    EXPECT_EQ(items[2].action, PdfPageActions::Action::RemovePage);
    EXPECT_STREQ(items[4].title, "Remove PDF document");
}

} // namespace
