/*
 * Puts the model's page operations to the test: insert, append, remove, replace, move, turn and
 * generate, each with its undo and redo. Pages are named by one-word labels in their text, so an
 * order of pages can be compared as a list of strings. Pages are also compared as objects and
 * records by their id, because undo must bring back the same page and not an equal one. The last
 * tests write the document and read its annotations from the bytes.
 */
#include "ModelFixture.h"

#include "support/LogCapture.h"

namespace {

using namespace editfixtures;
using testsupport::LogCapture;

const QStringList abcde{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                        QStringLiteral("E")};

// Splits at spaces, so "A B" gives two labels and a label cannot itself contain a space.
QStringList labels(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class PageOperationsTest : public ModelTest
{
};

// The cases build on each other, so their order matters. Index 2 is the end of two pages and -1
// also appends, which makes four pages; 5 is then one past the end and is refused, as is -2.
TEST_F(PageOperationsTest, InsertionIndicesAppendOrAreRefused)
{
    loadLabels(labels("A B"));
    SmartPDFDocument::Ptr other = labelledDocument(labels("X Y Z W"));
    struct Case
    {
        qint64 index;
        bool inserted;
    };
    for (const Case c : {Case{2, true}, Case{-1, true}, Case{5, false}, Case{-2, false}}) {
        SCOPED_TRACE(c.index);
        LogCapture log;
        const int before = model.pdfDoc->pageCount();
        // A clone for each case, so that no page object is put into the model twice.
        model._insert(other->page(0)->clone(), c.index, SmartPDFPageMeta());
        EXPECT_EQ(model.pdfDoc->pageCount(), before + (c.inserted ? 1 : 0));
        // Holds for refused indices too: there must be one record per page at all times.
        EXPECT_EQ(model.pagesMeta.size(), static_cast<size_t>(model.pdfDoc->pageCount()));
        EXPECT_EQ(log.contains(QStringLiteral("Tried to insert a page out of index: ")), !c.inserted);
    }
}

// Appending prepares the record as well, which is why it is no longer fresh and knows that its
// page has text.
TEST_F(PageOperationsTest, UndoOfAnAppendRemovesItAndRedoPutsTheSamePageBack)
{
    loadLabels(labels("A B"));
    SmartPDFPage::Ptr added = labelledDocument(labels("C"))->page(0);
    const QString id = model.append(added);
    EXPECT_EQ(pageLabels(model), labels("A B C"));
    EXPECT_FALSE(model.pagesMeta[2].fresh);
    EXPECT_TRUE(model.pagesMeta[2].originalPageHasText());

    undo.undo();
    EXPECT_EQ(pageLabels(model), labels("A B"));
    // The id goes with the page, so looking it up after the undo finds nothing; the redo makes it
    // valid again.
    EXPECT_EQ(model.pageIndex(id), SmartPDFDocumentManagerGeneric::NSNotFound);
    undo.redo();
    EXPECT_EQ(model.page(2), added);
    EXPECT_EQ(model.pageIndex(id), 2);
}

// Four refusals are expected: one on the empty model, two for indices just outside two pages, and
// one for a page the model does not hold. None of them may leave an undo step.
TEST_F(PageOperationsTest, RemovalsOutOfRangeAreRefused)
{
    LogCapture log;
    model._remove(0); // an empty model
    loadLabels(labels("A B"));
    model._remove(2);
    model._remove(-1);
    model.remove(labelledDocument(labels("X"))->page(0)); // a page of another document
    EXPECT_EQ(log.count(QStringLiteral("Tried to remove a page out of index: ")), 4);
    EXPECT_EQ(pageLabels(model), labels("A B"));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PageOperationsTest, ARemovedPageComesBackAsTheSameObjectWithItsRecord)
{
    loadLabels(labels("A B C"));
    // Kept to compare the object itself after each undo, as an equal copy would show the same
    // label.
    const SmartPDFPage::Ptr b = model.page(1);
    const QString id = model.pagesMeta[1].id;
    model.remove(1);
    EXPECT_EQ(pageLabels(model), labels("A C"));
    undo.undo();
    EXPECT_EQ(model.page(1), b);
    EXPECT_EQ(model.pagesMeta[1].id, id);
    undo.redo();
    EXPECT_EQ(pageLabels(model), labels("A C"));
    undo.undo();
    EXPECT_EQ(model.page(1), b);
}

TEST_F(PageOperationsTest, ReplacingNeedsAnotherPageObjectAndUndoBringsBackTheOldOne)
{
    loadLabels(labels("A B"));
    const SmartPDFPage::Ptr a = model.page(0);
    const SmartPDFPageMeta aMeta = model.pagesMeta[0];
    {
        LogCapture log;
        // Passes the page that is already there. The call is refused with a log line and records
        // no step.
        model.replace(0, a, aMeta, true);
        EXPECT_TRUE(log.contains(QStringLiteral("Replacing pages only allowed with different page object")));
        EXPECT_FALSE(undo.canUndo());
    }
    // A copy of the record, so it keeps the id; the replaced page can still be found under it.
    SmartPDFPageMeta turned = aMeta;
    turned.rotation = 90;
    SmartPDFPage::Ptr generated = model.generatePage(turned);
    ASSERT_TRUE(generated);
    // Puts page and record in together, and undo must take both back: the old object and its
    // rotation of 0.
    model.replace(0, generated, turned, false);
    EXPECT_EQ(model.page(0), generated);
    EXPECT_EQ(model.page(0)->rotation(), 90);
    EXPECT_EQ(model.pagesMeta[0].id, aMeta.id);
    undo.undo();
    EXPECT_EQ(model.page(0), a);
    EXPECT_EQ(model.pagesMeta[0].rotation, 0);
    undo.redo();
    EXPECT_EQ(model.page(0), generated);
}

TEST_F(PageOperationsTest, InsertingADocumentIsOneStepAndItsPagesKeepTheirIdentity)
{
    loadLabels(labels("A B"));
    SmartPDFDocument::Ptr source = labelledDocument(labels("X Y Z"));
    NoticeCounter notices(PDFDocumentContentChanged);
    // Returns one id per inserted page, in order. With the start at 1, ids[2] belongs to Z at
    // index 1 + 2 = 3.
    const QStringList ids = model.insert(*source, 1);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(pageLabels(model), labels("A X Y Z B"));
    EXPECT_EQ(notices.count, 1); // one notice for the whole insertion
    // The source's own page objects go into the model, not clones.
    EXPECT_EQ(model.page(2), source->page(1));
    EXPECT_EQ(model.pageIndex(ids[2]), 3);
    EXPECT_FALSE(model.pagesMeta[1].fresh);

    undo.undo();
    EXPECT_EQ(pageLabels(model), labels("A B"));
    undo.redo();
    EXPECT_EQ(pageLabels(model), labels("A X Y Z B"));
    EXPECT_EQ(model.page(1), source->page(0));
    EXPECT_EQ(model.pageIndex(ids[0]), 1);

    LogCapture log;
    // Far beyond the five pages now present: nothing is inserted and the list of ids is empty.
    EXPECT_TRUE(model.insert(*source, 9).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Tried to insert a page out of index: 9")));
}

TEST_F(PageOperationsTest, MovingPagesIsOneUndoStep)
{
    loadLabels(abcde);
    const QString idOfD = model.pagesMeta[3].id;
    // The target counts in the order before the move, and the pages land in the order they are
    // named. Taking out D and A leaves B C E; the gap before C, index 2 at first, is now at 1,
    // which gives B D A C E.
    model.move({3, 0}, 2);
    EXPECT_EQ(pageLabels(model), labels("B D A C E"));
    EXPECT_EQ(model.pageIndex(idOfD), 1);
    undo.undo();
    EXPECT_EQ(pageLabels(model), abcde);
    EXPECT_EQ(model.pageIndex(idOfD), 3);
    undo.redo();
    EXPECT_EQ(pageLabels(model), labels("B D A C E"));

    // A page named twice moves once.
    model.move({1, 1}, 0);
    EXPECT_EQ(pageLabels(model), labels("D B A C E"));
    EXPECT_EQ(model.pagesMeta.size(), 5u);
}

// The record adds up turns with their sign, while the page reports a rotation from 0 to 270: -90
// shows as 270 and -180 as 180.
TEST_F(PageOperationsTest, TurningLeftTwiceIsTwoUndoableSteps)
{
    loadLabels(labels("A B"));
    const QString id = model.pagesMeta[0].id;
    model.rotate(0, true);
    model.rotate(0, true);
    EXPECT_EQ(model.pagesMeta[0].rotation, -180);
    EXPECT_EQ(model.pagesMeta[0].id, id);
    EXPECT_EQ(model.page(0)->rotation(), 180);
    // Must not leave a step either, or the first undo below would take back this call and not the
    // second turn.
    model.rotate(7, true); // beyond the records: nothing
    undo.undo();
    EXPECT_EQ(model.pagesMeta[0].rotation, -90);
    EXPECT_EQ(model.page(0)->rotation(), 270);
    undo.undo();
    EXPECT_EQ(model.pagesMeta[0].rotation, 0);
    EXPECT_EQ(model.page(0)->rotation(), 0);
}

TEST_F(PageOperationsTest, GenerationFollowsTheRecord)
{
    loadLabels(labels("A"));
    SmartPDFPageMeta empty;
    // With neither a page nor an image to start from, no page is made.
    EXPECT_FALSE(model.generatePage(empty));

    // The original page's own rotation and the record's add up.
    SmartPDFPage::Ptr turned = labelledDocument(labels("T"))->page(0);
    turned->setRotation(90);
    SmartPDFPageMeta fromPage;
    fromPage.originalPage = turned;
    fromPage.rotation = 90;
    SmartPDFPage::Ptr clone = model.generatePage(fromPage);
    ASSERT_TRUE(clone);
    // The original is left as it is; the turn goes to a new page object.
    EXPECT_NE(clone, turned);
    EXPECT_EQ(clone->rotation(), 180);

    // An image wins over a page.
    SmartPDFPageMeta both = fromPage;
    // At 72 pixels per inch one pixel is one point, so 300 × 200 pixels give a page of 300 × 200
    // points.
    both.originalImage = Image::fromPixels(QImage(300, 200, QImage::Format_RGB32), 72);
    SmartPDFPage::Ptr imagePage = model.generatePage(both);
    ASSERT_TRUE(imagePage);
    EXPECT_FALSE(imagePage->string());
    EXPECT_EQ(imagePage->bounds(PdfDisplayBox::mediaBox).size(), QSizeF(300, 200));
}

TEST_F(PageOperationsTest, FoundDocumentHasOnePagePerRecord)
{
    loadLabels(labels("A B"));
    SmartFoundPage found;
    found.size = SmartFoundSize(595, 842);
    found.items =
        QList<SmartFoundItem>{SmartFoundItem(QStringLiteral("Total"), SmartFoundBox(QRectF(1, 2, 3, 4), false))};
    // Only the first record gets a result. The second page must still appear in the found
    // document, with its items unset, so that page indices agree.
    model.pagesMeta[0].foundPage = found;
    const SmartFoundDocument document = model.foundDocument();
    ASSERT_TRUE(document.pages);
    ASSERT_EQ(document.pages->size(), 2);
    EXPECT_EQ(document.pages->at(0).items->size(), 1);
    EXPECT_FALSE(document.pages->at(1).items);
    EXPECT_FALSE(document.author);

    const QVariantMap info = model.debugInfo();
    EXPECT_EQ(info.value(QStringLiteral("count")).toInt(), 2);
    EXPECT_EQ(info.value(QStringLiteral("pages"))
                  .toList()
                  .at(1)
                  .toMap()
                  .value(QStringLiteral("page"))
                  .toMap()
                  .value(QStringLiteral("stringCount")),
              1);
}

} // namespace

namespace {

// A one-page PDF whose page has a link annotation written inline in its /Annots list.
QByteArray linkAnnotatedPdf()
{
    return fixtures::makePdf({fixtures::pageSpec({0, 0, 612, 792}, fixtures::textAt(72, 700, 12, "A"))}, [](QPDF& pdf) {
        QPDFObjectHandle first = pdf.getAllPages().at(0);
        first.replaceKey("/Annots", QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Link /Rect [72 690 120 710]"
                                                            " /Border [0 0 0] >>]"));
        // Points the annotation back at its page, so code that copies the annotation meets a
        // reference to the whole page.
        first.getKey("/Annots").getArrayItem(0).replaceKey("/P", first);
    });
}

// The annotation list of the first page of a written document, which must pass the check.
QPDFObjectHandle writtenAnnotations(SmartPDFDocumentManagerGeneric& model, QPDF& pdf, int* rotate = nullptr)
{
    const std::optional<QByteArray> written = model.dataRepresentation();
    if (!written)
        return QPDFObjectHandle::newNull();
    EXPECT_TRUE(qpdfCheckPasses(*written));
    readFromMemory(pdf, *written);
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    // A page without its own /Rotate counts as 0.
    if (rotate)
        *rotate = page.getKey("/Rotate").isInteger() ? page.getKey("/Rotate").getIntValue() : 0;
    return page.getKey("/Annots");
}

// Regenerating a page (here by turning it) must not add the original's annotations to a copy that
// carries them already.
TEST_F(PageOperationsTest, RegeneratedPagesKeepOneCopyOfEachAnnotation)
{
    model.undoManager = &undo;
    ASSERT_TRUE(model.load(linkAnnotatedPdf()));
    // Two turns make two regenerations, so an annotation added each time would show up as more
    // than one. The written /Rotate is 90 + 90 = 180.
    model.rotate(0, false);
    model.rotate(0, false);
    QPDF pdf;
    int rotate = 0;
    QPDFObjectHandle annots = writtenAnnotations(model, pdf, &rotate);
    ASSERT_TRUE(annots.isArray());
    EXPECT_EQ(annots.getArrayNItems(), 1);
    EXPECT_EQ(rotate, 180);
}

// An annotation written inline in its page's list goes along when the page is made an image.
TEST_F(PageOperationsTest, InlineAnnotationsGoOverToAnImageOfTheirPage)
{
    ASSERT_TRUE(model.load(linkAnnotatedPdf()));
    // Edits a copy of the record and hands it back; updateMeta then makes the page anew, from the
    // image, as an image wins over a page.
    SmartPDFPageMeta meta = *model.meta(0);
    meta.originalImage = Image::fromPixels(QImage(100, 100, QImage::Format_RGB32), 72);
    model.updateMeta(meta, false);
    QPDF pdf;
    QPDFObjectHandle annots = writtenAnnotations(model, pdf);
    ASSERT_TRUE(annots.isArray());
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(annots.getArrayNItems(), 1);
    EXPECT_EQ(annots.getArrayItem(0).getKey("/Subtype").getName(), "/Link");
}

} // namespace
