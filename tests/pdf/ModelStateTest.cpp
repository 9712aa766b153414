/*
 * Runs a document model through loading, byte counting, writing, replacement and use from a worker
 * thread, and checks what it holds and what it announces after each step. The tests compare three
 * things that must stay in step: the open document, the list of page records and the byte counts.
 * Notices are counted by observers that live only as long as their variable, so where each one is
 * created decides what it sees.
 */
#include "ModelFixture.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

namespace {

using namespace editfixtures;
using testsupport::LogCapture;

// Parses the bytes afresh, so it tells what was really written and not what the model believes. A
// missing key and a value that is no string both give a null QString.
QString infoValue(const QByteArray& pdfData, const char* key)
{
    QPDF pdf;
    readFromMemory(pdf, pdfData);
    QPDFObjectHandle value = pdf.getTrailer().getKey("/Info").getKey(key);
    return value.isString() ? QString::fromStdString(value.getUTF8Value()) : QString();
}

// Adds nothing to the base; it only gives these tests their own suite name.
class ModelStateTest : public ModelTest
{
};

// A failed load must leave the old state whole: document, records and byte count are each compared
// with their values from before.
TEST_F(ModelStateTest, BytesThatAreNoPdfChangeNothing)
{
    loadLabels({QStringLiteral("A")});
    const SmartPDFDocument::Ptr before = model.pdfDoc;
    const qint64 bytes = model.documentBytes;
    // A QByteArray is taken as the PDF itself, a QString as a path, so both ways of failing are
    // covered.
    EXPECT_FALSE(model.load(QByteArray("%PDF-1.4 broken")));
    EXPECT_FALSE(model.load(QStringLiteral("/nonexistent/file.pdf")));
    EXPECT_EQ(model.pdfDoc, before);
    EXPECT_EQ(model.pagesMeta.size(), 1u);
    EXPECT_EQ(model.documentBytes, bytes);
}

TEST_F(ModelStateTest, LoadingRecordsEveryPageAndTheBytesOnce)
{
    const QByteArray data = labelledPdf({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Created before the load, since a counter misses every notice sent before it exists.
    NoticeCounter bytesNotices(PDFDocumentBytesChanged);
    // Set by hand and not through loadLabels, because the test needs the very bytes it loads to
    // compare their size.
    model.undoManager = &undo;
    ASSERT_TRUE(model.load(data));
    ASSERT_EQ(model.pagesMeta.size(), 3u);
    for (const SmartPDFPageMeta& m : model.pagesMeta) {
        EXPECT_FALSE(m.fresh);
        EXPECT_TRUE(m.originalPageHasText());
        EXPECT_EQ(m.id.size(), 36);
    }
    // The record refers to the same page object as the open document, not to a copy.
    EXPECT_EQ(model.pagesMeta[1].originalPage, model.page(1));
    EXPECT_EQ(model.originalBytes, data.size());
    EXPECT_EQ(model.documentBytes, data.size());
    EXPECT_FALSE(model.needsUpdateDocumentBytes);
    EXPECT_EQ(bytesNotices.count, 1);
    EXPECT_EQ(model.pdfDoc->producer(), QStringLiteral("Pagevise.app"));

    // Loading again adopts the new pages only, with no history.
    model.remove(0);
    // Makes sure there is a step to lose; without it the last check would pass even if loading
    // kept the history.
    ASSERT_TRUE(undo.canUndo());
    ASSERT_TRUE(model.load(labelledPdf({QStringLiteral("X"), QStringLiteral("Y")})));
    EXPECT_EQ(pageLabels(model), QStringList({QStringLiteral("X"), QStringLiteral("Y")}));
    EXPECT_EQ(model.pagesMeta.size(), 2u);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ModelStateTest, SilentChangesAreRecordedButNotAnnounced)
{
    struct Delegate : SmartPDFDocumentManagerDelegate
    {
        int changes = 0;
        void didChangeDocumentContent() override { ++changes; }
        void didCreatePage(SmartPDFPage&) override {}
    };
    // The test holds its own reference, so the delegate lives until the counts have been read.
    auto delegate = std::make_shared<Delegate>();
    model.delegate = delegate;
    NoticeCounter notices(PDFDocumentContentChanged);
    {
        LogCapture log;
        model.silent = 1;
        model.didChangeDocument();
        // Silence holds back only the announcements. The byte count is still marked stale, so a
        // later measurement does not miss the change.
        EXPECT_TRUE(model.needsUpdateDocumentBytes);
        EXPECT_TRUE(log.contains(QStringLiteral("Did change document (silently)")));
        EXPECT_EQ(notices.count, 0);
        EXPECT_EQ(delegate->changes, 0);
    }
    model.silent = 0;
    model.didChangeDocument();
    // The counter has run since before the silent call, so a total of 1 also shows that nothing
    // was sent late for it.
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(delegate->changes, 1);
}

TEST_F(ModelStateTest, OnlyAChangedByteCountIsAnnounced)
{
    loadLabels({QStringLiteral("A"), QStringLiteral("B")});
    // Created after the load, whose own notice must not be counted here.
    NoticeCounter bytesNotices(PDFDocumentBytesChanged);
    model.setDocumentBytes(1234);
    model.setDocumentBytes(1234);
    EXPECT_EQ(bytesNotices.count, 1);

    // A change marks the count stale; measuring announces the new size.
    model.remove(1);
    // The removal itself sends no byte notice; the count stays at 1 until the measurement below
    // raises it to 2.
    EXPECT_TRUE(model.needsUpdateDocumentBytes);
    model.updateDocumentBytes();
    EXPECT_FALSE(model.needsUpdateDocumentBytes);
    // Writes the document a second time, so two writes of an unchanged model must have the same
    // length.
    EXPECT_EQ(model.documentBytes, model.dataRepresentation()->size());
    EXPECT_EQ(bytesNotices.count, 2);
    model.updateDocumentBytes(); // not stale: nothing
    EXPECT_EQ(bytesNotices.count, 2);
}

TEST_F(ModelStateTest, WrittenDocumentsNameTheProducerAndPassTheCheck)
{
    loadLabels({QStringLiteral("A"), QStringLiteral("B")});
    // Both forms of output are checked for the same names; they differ here in the metadata
    // stream, which must be present exactly when pdfa is true.
    for (bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa);
        const std::optional<QByteArray> data = model.data(pdfa);
        ASSERT_TRUE(data);
        EXPECT_EQ(infoValue(*data, "/Producer"), QStringLiteral("Pagevise.app"));
        EXPECT_EQ(infoValue(*data, "/Creator"), QStringLiteral("Pagevise.app"));
        QString report;
        EXPECT_TRUE(qpdfCheckPasses(*data, &report)) << report.toStdString();
        QPDF pdf;
        readFromMemory(pdf, *data);
        EXPECT_EQ(pdf.getRoot().getKey("/Metadata").isStream(), pdfa);
    }
    // A changed producer takes effect at the next write, without loading again, and fills both
    // entries.
    model.pdfProducer = QStringLiteral("Papyrant");
    const QByteArray data = *model.dataRepresentation();
    EXPECT_EQ(infoValue(data, "/Producer"), QStringLiteral("Papyrant"));
    EXPECT_EQ(infoValue(data, "/Creator"), QStringLiteral("Papyrant"));
}

// The records follow the replaced document, so that page operations keep working after it.
TEST_F(ModelStateTest, ReplacingTheDocumentRebuildsTheRecordsAndUndoesBothWays)
{
    loadLabels({QStringLiteral("A"), QStringLiteral("B")});
    const QByteArray three = labelledPdf({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    model.replaceDocument(three);
    EXPECT_EQ(pageLabels(model), QStringList({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}));
    ASSERT_EQ(model.pagesMeta.size(), 3u);
    EXPECT_EQ(model.pagesMeta[2].originalPage, model.page(2));
    EXPECT_EQ(model.originalBytes, three.size());
    // Works on a page that only the rebuilt records know: index 2 does not exist in the two pages
    // loaded first.
    model.remove(2);
    EXPECT_EQ(model.pdfDoc->pageCount(), 2);
    undo.undo(); // the removal
    undo.undo(); // the replacement
    EXPECT_EQ(pageLabels(model), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(model.pagesMeta.size(), 2u);
    // Redoes the replacement alone. The removal is a later step and stays undone, hence 3 pages
    // and not 2.
    undo.redo();
    EXPECT_EQ(model.pdfDoc->pageCount(), 3);
    EXPECT_EQ(model.pagesMeta.size(), 3u);

    const SmartPDFDocument::Ptr kept = model.pdfDoc;
    // Unreadable bytes keep the current document, and the call reports nothing through a return
    // value that is used here.
    model.replaceDocument(QByteArray("not a pdf"));
    EXPECT_EQ(model.pdfDoc, kept);
}

// The import drives the model from its own thread; changes, undo steps and notices happen on the
// main thread all the same.
TEST_F(ModelStateTest, AModelDrivenFromAWorkerChangesAndAnnouncesOnTheMainThread)
{
    loadLabels({QStringLiteral("A"), QStringLiteral("B")});
    NoticeCounter notices(PDFDocumentContentChanged);
    SmartPDFDocument::Ptr more = labelledDocument({QStringLiteral("C"), QStringLiteral("D")});
    // The order matters: append gives A B C D, moving index 3 to the front gives D A B C, and so
    // rotate(1) turns A. The wait at the end lets the changes finish before the main thread reads
    // the model.
    ASSERT_TRUE(testsupport::runOnWorker([&] {
        model.append(*more);
        model.move({3}, 0);
        model.rotate(1, false);
        model.wait();
    }));
    EXPECT_EQ(pageLabels(model),
              QStringList({QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(model.pagesMeta[1].rotation, 90);
    // One notice per call: the two appended pages share one, and the move and the turn add one
    // each.
    EXPECT_EQ(notices.count, 3);
    EXPECT_EQ(notices.offMain, 0);
    // Three steps for three calls, undone from the turn back to the append.
    undo.undo();
    undo.undo();
    undo.undo();
    EXPECT_EQ(pageLabels(model), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

// Preparing a record reads text and rotation from its original page only while the record is
// fresh, and then clears that flag. This keeps a page that is inserted again from having its first
// values overwritten.
TEST(PageMetaTest, InsertionRecordsTheOriginalOnlyOnce)
{
    SmartPDFPageMeta bare;
    bare.prepareForInsertion();
    EXPECT_FALSE(bare.fresh);
    EXPECT_FALSE(bare.originalPageHasText());

    SmartPDFPage::Ptr page = labelledDocument({QStringLiteral("Total")})->page(0);
    page->setRotation(270);
    SmartPDFPageMeta fresh;
    fresh.originalPage = page;
    fresh.prepareForInsertion();
    EXPECT_TRUE(fresh.originalPageHasText());
    EXPECT_EQ(fresh.originalPageRotation, 270);

    // Has the same page turned by 270, but is no longer fresh, so its rotation stays 0 and no text
    // is noted.
    SmartPDFPageMeta stale = SmartPDFPageMeta();
    stale.fresh = false;
    stale.originalPage = page;
    stale.prepareForInsertion();
    EXPECT_FALSE(stale.originalPageHasText());
    EXPECT_EQ(stale.originalPageRotation, 0);

    fresh.rotation = 90;
    fresh.setTextRotationTop();
    // The sum of the original's 270 and the record's 90, not reduced to 0.
    EXPECT_EQ(fresh.textRotation, 360);
    EXPECT_NE(SmartPDFPageMeta().id, SmartPDFPageMeta().id);
}

} // namespace
