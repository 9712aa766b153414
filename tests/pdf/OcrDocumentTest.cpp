/*
 * Checks how a document is judged to come from text recognition, by its Creator and Producer
 * strings. One test feeds pairs of strings straight to the rule; the other goes through a
 * document's own attributes, before and after writing it.
 */
#include "pdf/QYPDFDocument.h"
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(OcrDocument, CreatorThenProducer)
{
    struct Case
    {
        const char* creator;
        const char* producer;
        bool ocr;
    };
    // The rows with Creator "Writer" are decided by the Producer, as that Creator says nothing.
    // The second row shows that letter case does not count, and the eighth that a name known from
    // elsewhere is not enough inside a Creator.
    const Case cases[] = {
        {"ScanSnap Manager #iX500", "", true},
        {"sCaNsNaP", "", true},
        {"Tabrino/2.4 (OCR)", "", true},
        {"Tabrino/2.4", "", false},
        {"", "", false},
        {"Writer", "macOS Version 14.2 (Build 23C64) Quartz PDFContext", true},
        {"Writer", "Adobe Acrobat 11.0 Paper Capture Plug-in", true},
        {"Converted with ABBYY FineReader", "", false},
        {"Writer", "LibreOffice 7.5", false},
    };
    // Goes on after a mismatch and prints the pair, so one run shows each failing row.
    for (const Case& c : cases)
        EXPECT_EQ(QYPDFDocument::isOCRDocument(QString::fromLatin1(c.creator), QString::fromLatin1(c.producer)), c.ocr)
            << c.creator << " / " << c.producer;
}

} // namespace

namespace {

// The document's own attributes are read, the Creator first.
TEST(OcrDocument, ReadsTheAttributesOfTheDocument)
{
    const auto document = SmartPDFDocument::fromData(fixtures::textPdf({"Rechnung"}));
    ASSERT_TRUE(document);
    // The plain fixture must be refused first, or the change of Creator below would prove nothing.
    EXPECT_FALSE(QYPDFDocument::isOCRDocument(*document));
    document->setCreator(QStringLiteral("ScanSnap Home 2.1"));
    EXPECT_TRUE(QYPDFDocument::isOCRDocument(*document));
    // Writes and reads again, to show that the Creator survives in the file and not only in
    // memory.
    const auto reread = SmartPDFDocument::fromData(*document->dataRepresentation());
    ASSERT_TRUE(reread);
    EXPECT_TRUE(QYPDFDocument::isOCRDocument(*reread));
}

} // namespace
