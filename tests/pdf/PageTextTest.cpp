/*
 * Reads text back from PDFs built in memory and checks the lines, words, boxes and ranges that a
 * page gives, then what a document collects from its pages. Boxes are measured in points from the
 * top-left of the unrotated media box, so a baseline at 700 on a page 792 high lies at 92. Several
 * tests take one box as a reference and compare others with it, which avoids fixing font metrics.
 * The last tests cover page limits, stored content taking the place of extracted text, and reading
 * from several threads at once.
 */
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <thread>

using fixtures::pageSpec;
using fixtures::textAt;

namespace {

// The check here is non-fatal because a fatal one cannot be used in a function that returns a
// value. A failed load therefore gives a null page, and callers must assert on it before going on.
SmartPDFPage::Ptr onlyPage(const QByteArray& pdf)
{
    const auto document = SmartPDFDocument::fromData(pdf);
    EXPECT_TRUE(document && document->pageCount() == 1);
    return document ? document->page(0) : nullptr;
}

// Missing items read as an empty list, so a test that cares about the difference has to check
// items itself. A missing text becomes a visible marker and cannot pass for an empty one.
QStringList texts(const SmartFoundPage& page)
{
    QStringList list;
    for (const SmartFoundItem& item : page.items.value_or(QList<SmartFoundItem>()))
        list.append(item.text.value_or(QStringLiteral("<none>")));
    return list;
}

// For items that must have a box: a missing box or rectangle throws and fails the test, where a
// default rectangle might slip through a comparison.
QRectF boxOf(const SmartFoundItem& item)
{
    return item.box.value().cgRect().value();
}

// Coordinates pass through several conversions, so they are compared to a hundredth of a point and
// not exactly.
void expectNear(const QRectF& a, const QRectF& b)
{
    EXPECT_NEAR(a.x(), b.x(), 0.01);
    EXPECT_NEAR(a.y(), b.y(), 0.01);
    EXPECT_NEAR(a.width(), b.width(), 0.01);
    EXPECT_NEAR(a.height(), b.height(), 0.01);
}

} // namespace

TEST(PageText, LinesAreTrimmedAndWordsSplit)
{
    // The blanks before, between and after the words are deliberate: the outer ones must vanish
    // and the double one must become a single blank.
    const auto page = onlyPage(fixtures::makePdf(
        {pageSpec({0, 0, 612, 792}, textAt(72, 700, 12, "  Total  12.50  ") + textAt(72, 600, 12, "Second line"))}));
    ASSERT_TRUE(page);
    const SmartFoundPage lines = page->extractFoundPage();
    EXPECT_EQ(texts(lines), (QStringList{QStringLiteral("Total 12.50"), QStringLiteral("Second line")}));
    EXPECT_EQ(lines.size, SmartFoundSize(612, 792));
    // Text taken from the PDF itself comes without a font list and without a resolution.
    EXPECT_FALSE(lines.fonts || lines.dpi);
    const SmartFoundItem& line = lines.items->first();
    EXPECT_FALSE(line.font || line.bl || line.cf);

    const SmartFoundPage words = page->extractFoundWords();
    EXPECT_EQ(texts(words), (QStringList{QStringLiteral("Total"), QStringLiteral("12.50"), QStringLiteral("Second"),
                                         QStringLiteral("line")}));
    // The line spans its words; the top-left box lies above the baseline at 700 (92 from the top).
    const QRectF total = boxOf(words.items->at(0));
    const QRectF amount = boxOf(words.items->at(1));
    expectNear(boxOf(line), total.united(amount));
    EXPECT_GT(total.x(), 72); // after the two leading blanks
    EXPECT_LT(total.y(), 92);
    // The baseline is at 792 - 700 = 92 and the digits and letters stand on it, so the box has to
    // reach down to about there. With the check before it, this rules out a box measured from the
    // bottom of the page.
    EXPECT_GT(total.bottom(), 90);
    EXPECT_LT(total.right(), amount.x());
    EXPECT_EQ(page->string(), QStringLiteral("Total 12.50\nSecond line"));

    // Lines and ranges of the page string, for the analysis of visual lines.
    const QList<PdfTextLine> textLines = page->textLines();
    ASSERT_EQ(textLines.size(), 2);
    EXPECT_EQ(textLines[1].text, QStringLiteral("Second line"));
    // The first line has 11 characters and the line break counts as one more, so the second starts
    // at 12. Ranges passed to boundsOfRange count the same way: 6 with length 5 is the amount
    // after "Total" and its blank.
    EXPECT_EQ(textLines[1].start, 12);
    EXPECT_EQ(textLines[1].length, 11);
    expectNear(textLines[0].bounds, boxOf(line));
    expectNear(page->boundsOfRange(6, 5).value(), amount);
    expectNear(page->boundsOfRange(0, 11).value(), total.united(amount));
    EXPECT_FALSE(page->boundsOfRange(5, 1).has_value()); // the blank between the words
    // The string has 11 + 1 + 11 = 23 characters. A range that starts past its end gives no box;
    // it is not moved back into the text.
    EXPECT_FALSE(page->boundsOfRange(100, 3).has_value());
}

// Boxes are in the page's unrotated space measured from the top of the media box: neither the
// page's rotation, nor a crop box, nor the media box's origin moves them against the content.
TEST(PageText, BoxesStayInTheUnrotatedMediaBoxSpace)
{
    const std::string content = textAt(72, 700, 12, "Total 12.50");
    const auto plain = onlyPage(fixtures::makePdf({pageSpec({0, 0, 612, 792}, content)}));
    ASSERT_TRUE(plain);
    const QRectF reference = boxOf(plain->extractFoundWords().items->at(1));

    // The reported size stays 612 x 792 for the quarter turns too. Swapping it to 792 x 612 would
    // no longer fit boxes that are kept in unrotated space.
    for (int rotate : {90, 180, 270}) {
        const auto turned = onlyPage(fixtures::makePdf({pageSpec({0, 0, 612, 792}, content, rotate)}));
        ASSERT_TRUE(turned);
        const SmartFoundPage words = turned->extractFoundWords();
        ASSERT_EQ(texts(words), (QStringList{QStringLiteral("Total"), QStringLiteral("12.50")})) << rotate;
        expectNear(boxOf(words.items->at(1)), reference);
        EXPECT_EQ(words.size, SmartFoundSize(612, 792));
    }

    const auto croppedPage = onlyPage(fixtures::makePdf({pageSpec({0, 0, 612, 792}, content)}, [](QPDF& pdf) {
        QPDFObjectHandle(pdf.getAllPages().front())
            .replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(40, 30, 580, 760)));
    }));
    ASSERT_TRUE(croppedPage);
    // Measured from the crop box instead, the amount would move left by 40 and up by 792 - 760 =
    // 32.
    expectNear(boxOf(croppedPage->extractFoundWords().items->at(1)), reference);

    // The media box starts at (100, 100) and the text moves with it: x moves by 100 and, since
    // only the box's height enters, y = H - y - h moves up by 100.
    const auto shifted =
        onlyPage(fixtures::makePdf({pageSpec({100, 100, 612, 792}, textAt(172, 800, 12, "Total 12.50"))}));
    ASSERT_TRUE(shifted);
    // The baseline comes out at 792 - 800 = -8 where the reference has 92, so boxes may have
    // negative coordinates and callers cannot rely on y being at least 0.
    expectNear(boxOf(shifted->extractFoundWords().items->at(1)), reference.translated(100, -100));
}

TEST(PageText, PagesWithoutTextOrSizeGiveEmptyItems)
{
    struct Case
    {
        const char* what;
        QRectF mediaBox;
        std::string content;
    };
    // Between them the cases cover a page with only graphics, pages without area that still have a
    // text command, and text made of nothing but blanks, which trimming leaves empty.
    const Case cases[] = {
        {"no text", {0, 0, 612, 792}, "0 0 1 rg 10 10 100 100 re f\n"},
        {"zero width", {0, 0, 0, 792}, textAt(0, 700, 12, "hidden")},
        {"zero height", {0, 0, 612, 0}, textAt(72, 0, 12, "hidden")},
        {"blank text", {0, 0, 612, 792}, textAt(72, 700, 12, "    ")},
    };
    for (const Case& c : cases) {
        const auto page = onlyPage(fixtures::makePdf({pageSpec(c.mediaBox, c.content)}));
        ASSERT_TRUE(page) << c.what;
        for (const SmartFoundPage& found : {page->extractFoundPage(), page->extractFoundWords()}) {
            // The items must be present and empty. An absent list would be a different answer, and
            // the size is still reported even when a side is 0.
            ASSERT_TRUE(found.items.has_value()) << c.what;
            EXPECT_TRUE(found.items->isEmpty()) << c.what;
            EXPECT_EQ(found.size, SmartFoundSize(c.mediaBox.size())) << c.what;
        }
        EXPECT_TRUE(page->renderImage(72).ok() || c.mediaBox.isEmpty()) << c.what;
        // Rendering succeeds exactly when the media box has an area, so a page without text still
        // gives an image.
        EXPECT_EQ(page->renderImage(72).ok(), !c.mediaBox.isEmpty()) << c.what;
    }
}

// Characters of two UTF-16 units and line breaks in the page text: the words at its very end are
// found, with boxes.
TEST(PageText, WordsAtTheEndOfTextsWithSurrogatePairs)
{
    // A font whose code "A" reads as an emoji and "B" as the letter B.
    const QByteArray pdf = fixtures::makePdf(
        {pageSpec({0, 0, 612, 792}, textAt(72, 700, 12, "B A") + textAt(72, 680, 12, "BA A"))}, [](QPDF& pdf) {
            // The blank is mapped along with the two letters, since words are split at it. The
            // emoji is written as its UTF-16 pair D83D DE00, so one code on the page becomes two
            // units in the string.
            const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                     "/CMapName /Emoji def 1 begincodespacerange <00> <FF> endcodespacerange\n"
                                     "3 beginbfchar <20> <0020> <41> <D83DDE00> <42> <0042> endbfchar\n"
                                     "endcmap CMapName currentdict /CMap defineresource pop end end\n";
            QPDFObjectHandle page = pdf.getAllPages().front();
            QPDFObjectHandle font = page.getKey("/Resources").getKey("/Font").getKey("/F1");
            // The entry overrides how the font's codes read as text, while the page goes on
            // drawing the same glyphs.
            font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, cmap));
        });
    const auto page = onlyPage(pdf);
    ASSERT_TRUE(page);
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString string = page->string().value_or(QString());
    // The string has 11 units but only 8 characters, with the last word at units 9 and 10. An end
    // counted in characters would stop three units short and lose that word.
    EXPECT_TRUE(string.endsWith(QStringLiteral(" ") + emoji)) << string.toStdString();
    const SmartFoundPage words = page->extractFoundWords();
    ASSERT_FALSE(words.items->isEmpty());
    EXPECT_EQ(words.items->last().text, emoji);
    // Joined without separators, the words must give back the whole string less its blanks and
    // breaks, so none is lost, cut or found twice.
    EXPECT_EQ(texts(words).join(QString()), QString(string).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')));
    for (const SmartFoundItem& item : *words.items)
        EXPECT_GT(boxOf(item).width(), 0);
}

TEST(PageText, DocumentBuildersTakeTheirPages)
{
    std::vector<std::string> tenPages;
    for (int i = 1; i <= 10; ++i)
        tenPages.push_back("page " + std::to_string(i));
    const auto ten = SmartPDFDocument::fromData(fixtures::textPdf(tenPages));
    const auto two = SmartPDFDocument::fromData(fixtures::textPdf({"one", "two"}));
    ASSERT_TRUE(ten && two);

    struct Case
    {
        const SmartPDFDocument* document;
        int maxPageCount;
        int pages;
    };
    // The limit is an upper bound: 5 on a document of two pages gives two. Zero and negative
    // limits give no pages, and neither means "no limit".
    for (const Case& c :
         {Case{ten.get(), 3, 3}, Case{ten.get(), 0, 0}, Case{two.get(), 5, 2}, Case{ten.get(), -1, 0}}) {
        const SmartFoundDocument found = c.document->extractFoundWords(c.maxPageCount);
        ASSERT_TRUE(found.pages.has_value());
        EXPECT_EQ(found.pages->size(), c.pages);
        // The limit applies to the pages with words, not to the text, which covers the whole
        // document whatever the limit is.
        EXPECT_EQ(found.text, c.document->string());
        EXPECT_EQ(found.author, QString());
        EXPECT_EQ(found.creator, QString());
        EXPECT_EQ(found.source, QStringLiteral("pdf"));
    }
    EXPECT_TRUE(ten->extractFoundWords(0).text->endsWith(QStringLiteral("page 10")));
    // Author and creator are present even when empty, so the JSON form carries them.
    EXPECT_TRUE(two->extractFoundWords(1).toJSONString().contains(QStringLiteral("\"author\":\"\"")));

    // The builder by lines takes the whole document and leaves the text unset, unlike the one by
    // words.
    const SmartFoundDocument lines = two->extractFoundDocument();
    EXPECT_EQ(lines.pages->size(), 2);
    EXPECT_FALSE(lines.text.has_value());
    EXPECT_EQ(texts(lines.pages->at(1)), QStringList{QStringLiteral("two")});

    // A document with nothing loaded can still be asked: it gives an empty page list and no text.
    const SmartFoundDocument none = SmartPDFDocument().extractFoundWords(3);
    EXPECT_TRUE(none.pages.has_value() && none.pages->isEmpty());
    EXPECT_FALSE(none.text.has_value());
}

TEST(PageText, TheWordsOfTheFirstPagesComeWithThoseOfTheLastPage)
{
    std::vector<std::string> fivePages;
    for (int i = 1; i <= 5; ++i)
        fivePages.push_back("page " + std::to_string(i));
    const auto five = SmartPDFDocument::fromData(fixtures::textPdf(fivePages));
    ASSERT_TRUE(five);
    struct Case
    {
        int maxPageCount;
        int pages;
    };
    // The last page is added only if the limit has not reached it: 3 gives pages 1 to 3 and 5,
    // while 5 and 9 give five pages without a repeat. A limit of 0 gives nothing, not even the
    // last page.
    for (const Case& c : {Case{3, 4}, Case{4, 5}, Case{5, 5}, Case{9, 5}, Case{0, 0}}) {
        const SmartFoundDocument found = five->extractFoundWordsAndLastPage(c.maxPageCount);
        ASSERT_TRUE(found.pages.has_value());
        EXPECT_EQ(found.pages->size(), c.pages) << c.maxPageCount;
        EXPECT_EQ(found.text, five->string());
    }
    const SmartFoundDocument three = five->extractFoundWordsAndLastPage(3);
    EXPECT_EQ(texts(three.pages->at(2)), (QStringList{QStringLiteral("page"), QStringLiteral("3")}));
    // Position and page number part here: the fourth entry is page 5, because page 4 is left out.
    EXPECT_EQ(texts(three.pages->at(3)), (QStringList{QStringLiteral("page"), QStringLiteral("5")}));
}

TEST(PageText, FoundDocumentPrefersStoredContentWithItems)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"first", "second", "third"}));
    ASSERT_TRUE(document);
    // The stored size is in pixels at 300 dpi and far from the page's own size, so a result that
    // mixed stored and extracted values would not compare equal.
    SmartFoundPage recognised(SmartFoundSize(2480, 3508));
    recognised.dpi = 300;
    SmartFoundItem word(QStringLiteral("recognised"), SmartFoundBox(QRectF(1, 2, 3, 4), false));
    word.cf = 0.9;
    recognised.items = QList<SmartFoundItem>{word};
    // Setting the content through page() relies on the document handing out the same page object
    // on later calls; on a copy it would be lost before foundDocument runs.
    document->page(1)->foundPage = recognised;
    SmartFoundPage empty(SmartFoundSize(1, 1));
    empty.items = QList<SmartFoundItem>();
    // Stored content with an empty item list does not count as content, so the text of this page
    // is extracted afresh.
    document->page(2)->foundPage = empty;

    const SmartFoundDocument found = document->foundDocument();
    ASSERT_EQ(found.pages->size(), 3);
    EXPECT_EQ(texts(found.pages->at(0)), QStringList{QStringLiteral("first")});
    EXPECT_EQ(found.pages->at(1), recognised);
    EXPECT_EQ(texts(found.pages->at(2)), QStringList{QStringLiteral("third")});
    EXPECT_EQ(document->page(2)->foundPage, empty); // the page itself is not changed
}

// Pages of one file read from several threads at once, as import operations and the main thread
// do, while one of them writes the document: the parsers are used one at a time and every
// thread gets the whole answer.
TEST(PageText, PagesOfOneFileReadFromSeveralThreads)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i)
        texts.push_back("page " + std::to_string(i) + " of eight");
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf(texts));
    ASSERT_TRUE(document);
    std::vector<std::thread> threads;
    // Each thread adds to its own element and the vector is sized before the threads start, so the
    // counts need no lock.
    std::vector<int> words(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // Only the first thread writes the document, once per round, so that writing
                // overlaps with the reading done by the others.
                if (t == 0) {
                    EXPECT_TRUE(document->dataRepresentation().has_value());
                }
                for (const auto& page : document->smartPages()) {
                    words[static_cast<size_t>(t)] += static_cast<int>(page->extractFoundWords().items->size());
                    (void)page->renderImage(18);
                    (void)page->extractEmbeddedImages();
                }
            }
        });
    // The threads use local variables by reference, so they must be joined before the counts are
    // read and before the test returns.
    for (auto& thread : threads)
        thread.join();
    for (int count : words)
        EXPECT_EQ(count, 3 * 8 * 4);
}
