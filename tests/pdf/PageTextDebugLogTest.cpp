#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"
#include "support/LogCapture.h"

#include "foundation/AppInfo.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

// With the debug switch on, extraction says why a page gave nothing. The switch is read once per
// process, so this program turns it on before anything reads it.

namespace {

SmartPDFPage::Ptr onlyPage(const QByteArray& pdf)
{
    const auto document = SmartPDFDocument::fromData(pdf);
    return document ? document->page(0) : nullptr;
}

class PageTextDebugLog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        UserDefaults::standard().setValue(QStringLiteral("Debug"), true);
        ASSERT_TRUE(zqIsDebug());
    }
};

} // namespace

TEST_F(PageTextDebugLog, PageWithoutTextSaysSoOnce)
{
    const auto page = onlyPage(fixtures::makePdf({fixtures::pageSpec({0, 0, 612, 792}, "0 g 10 10 50 50 re f\n")}));
    ASSERT_TRUE(page);
    testsupport::LogCapture log;
    EXPECT_TRUE(page->extractFoundPage().items->isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("#pdf extractFoundPage: "), MuraLog::Warning), 1);
}

// Text of size 0 has boxes without height: skipped, and named in the warning, cut after 20
// characters.
TEST_F(PageTextDebugLog, RunsWithoutHeightAreSkippedAndNamed)
{
    const std::string content = "BT /F1 0 Tf 72 700 Td (abcdefghijklmnopqrstuvwxy) Tj ET\n"
                                "BT /F1 0 Tf 72 600 Td (abcdefghijklmnopqrst) Tj ET\n"
                                "BT /F1 12 Tf 72 500 Td (visible) Tj ET\n";
    const auto page = onlyPage(fixtures::makePdf({fixtures::pageSpec({0, 0, 612, 792}, content)}));
    ASSERT_TRUE(page);
    testsupport::LogCapture log;
    const SmartFoundPage lines = page->extractFoundPage();
    ASSERT_EQ(lines.items->size(), 1);
    EXPECT_EQ(lines.items->first().text, QStringLiteral("visible"));
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid bounds for text 'abcdefghijklmnopqrst...' - skipping")));
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid bounds for text 'abcdefghijklmnopqrst' - skipping")));

    log.clear();
    const SmartFoundPage words = page->extractFoundWords();
    ASSERT_EQ(words.items->size(), 1);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Invalid bounds for word 'abcdefghijklmnopqrst' at range {8, 20} - skipping")));
    EXPECT_TRUE(log.contains(QStringLiteral("Found 3 word matches in 54 characters"), MuraLog::Debug));
    EXPECT_TRUE(log.contains(QStringLiteral("Extracted 1 words from page"), MuraLog::Verbose));
}
