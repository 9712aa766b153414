// The preview's layout of a document: pages placed and centred, the end of the layout letting the
// queued output run, cancelling, and the PDF built once.
#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentSection.h"
#include "print/YQPrintDocumentView.h"
#include "print/YQPrintPageView.h"

#include "support/MainLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<YQPrintDocumentSection> sectionOf(int rows, QSizeF size)
{
    auto section = std::make_shared<YQPrintDocumentSection>();
    section->pageSize = size;
    section->setColumns({YQPrintColumn::columnWithIdentifier(QStringLiteral("text"))});
    for (int i = 0; i < rows; ++i)
        section->values << QVariantMap{{QStringLiteral("text"), QStringLiteral("row %1").arg(i)}};
    return section;
}

bool completed(const std::shared_ptr<YQPrintDocument>& document)
{
    return testsupport::pumpUntil([&] { return document->isCompleted(); });
}

} // namespace

TEST(PrintDocumentTest, PagesArePlacedBelowEachOtherAndNarrowOnesCentred)
{
    auto document = YQPrintDocument::create();
    document->setSections({sectionOf(100, QSizeF(595, 842)), sectionOf(10, QSizeF(842, 595))});
    YQPrintDocumentView* view = document->documentView();
    EXPECT_FALSE(document->isCompleted());
    ASSERT_TRUE(completed(document));
    const auto pages = document->pages();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages.front()->frame().topLeft(), QPointF(143, 20)) << "floor(20 + (842 - 595) / 2)";
    EXPECT_EQ(pages.back()->frame().x(), 20);
    for (qsizetype i = 1; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i]->frame().top(), pages[i - 1]->frame().bottom() + 20);
        EXPECT_EQ(pages[i]->index(), i);
    }
    EXPECT_EQ(view->contentSize(), QSizeF(842 + 40, pages.back()->frame().bottom() + 20));
    EXPECT_TRUE(document->hasPages());
    EXPECT_EQ(document->sections()[1]->pages.size(), 1);
}

TEST(PrintDocumentTest, ADocumentWithoutRowsCompletesWithoutPages)
{
    auto document = YQPrintDocument::create();
    document->setSections({sectionOf(0, QSizeF(595, 842))});
    document->documentView();
    ASSERT_TRUE(completed(document));
    EXPECT_FALSE(document->hasPages());
}

TEST(PrintDocumentTest, OutputWaitsForTheLayoutAndThePdfIsBuiltOnce)
{
    QTemporaryDir dir;
    auto document = YQPrintDocument::create();
    document->setSections({sectionOf(300, QSizeF(595, 842))});
    document->documentView();
    int written = 0;
    qsizetype pagesWhenWritten = 0;
    for (const char* name : {"a.pdf", "b.pdf"})
        document->writeToURL(dir.filePath(QString::fromLatin1(name)), [&](bool ok) {
            written += ok;
            pagesWhenWritten = document->pages().size();
        });
    EXPECT_EQ(document->operationCount(), 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return written == 2; }));
    EXPECT_TRUE(document->isCompleted()) << "written only after the last page";
    EXPECT_EQ(pagesWhenWritten, document->pages().size());
    QFile a(dir.filePath(QStringLiteral("a.pdf")));
    QFile b(dir.filePath(QStringLiteral("b.pdf")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes, b.readAll()) << "the second save reuses the PDF of the first";
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), document->pages().size());
}

TEST(PrintDocumentTest, ACancelledLayoutStopsAndItsQueuedOutputNeverRuns)
{
    QTemporaryDir dir;
    auto document = YQPrintDocument::create();
    document->setSections({sectionOf(20000, QSizeF(595, 842))});
    document->documentView();
    bool ran = false;
    document->addOperation([&] { ran = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return document->hasPages(); }));
    document->cancel();
    const qsizetype pages = document->pages().size();
    // The layout lets go of the document when it stops.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return document.use_count() == 1; }));
    EXPECT_LE(document->pages().size(), pages + 1) << "at most the page being laid out";
    EXPECT_LT(document->pages().size(), 200);
    EXPECT_FALSE(document->isCompleted());
    EXPECT_FALSE(ran);
    EXPECT_EQ(document->operationCount(), 0);
}
