#include "pdf/ImageOptimization.h"
#include "pdf/PageLimits.h"
#include "pdf/PdfAConformance.h"
#include "pdf/PdfAttachments.h"
#include "pdf/PdfPageTree.h"
#include "pdf/SmartPDFDocument.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <vector>

// Files made to break the reader: each is refused or read, quickly, and never ends the process.

namespace {

// A PDF whose single page hangs `levels` page tree nodes below the catalogue, with a correct
// cross-reference table. Twenty thousand levels fit in a quarter of a megabyte.
QByteArray nestedPageTree(int levels)
{
    QByteArray out = "%PDF-1.7\n";
    std::vector<qsizetype> offsets;
    const auto object = [&](int number, const QByteArray& body) {
        offsets.push_back(out.size());
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int page = levels + 2;
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int node = 2; node < page; ++node) {
        const QByteArray parent = node == 2 ? QByteArray() : " /Parent " + QByteArray::number(node - 1) + " 0 R";
        object(node, "<< /Type /Pages /Kids [" + QByteArray::number(node + 1) + " 0 R] /Count 1" + parent + " >>");
    }
    object(page, "<< /Type /Page /Parent " + QByteArray::number(page - 1) + " 0 R /MediaBox [0 0 200 200] >>");
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(page + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(page + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

TEST(HostilePdf, DeeplyNestedPageTreeIsRefusedEverywhere)
{
    const QByteArray deep = nestedPageTree(20'000);
    EXPECT_FALSE(SmartPDFDocument::fromData(deep));
    EXPECT_FALSE(pdfHasEmbeddedFiles(deep));
    EXPECT_FALSE(PdfAConformance::apply(deep));
}

TEST(HostilePdf, PageTreesUpToTheBoundOpen)
{
    for (const int levels : {1, 10, PdfPageTree::kMaxDepth - 1}) {
        SCOPED_TRACE(levels);
        const auto document = SmartPDFDocument::fromData(nestedPageTree(levels));
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageCount(), 1);
    }
    EXPECT_FALSE(SmartPDFDocument::fromData(nestedPageTree(PdfPageTree::kMaxDepth + 1)));
}

TEST(HostilePdf, PageTreeLoopsEndTheWalk)
{
    // A node that names its own ancestor among its kids.
    QByteArray looped = nestedPageTree(3);
    looped.replace("/Kids [4 0 R]", "/Kids [2 0 R]");
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("looped", looped.constData(), static_cast<size_t>(looped.size()));
    EXPECT_TRUE(PdfPageTree::isWithinDepth(pdf));
}

// A page whose content inflates past the limit is shown and read as empty, at once; one that
// draws an image of 60000 × 60000 pixels (both a few hundred kilobytes of file) keeps its text
// and is not drawn; the page beside them is read as always.
TEST(HostilePdf, PagesBeyondTheLimitsShowEmpty)
{
    const QRectF a4(0, 0, 595, 842);
    const fixtures::PageRecipe inflating =
        fixtures::pageSpec(a4, fixtures::textAt(72, 700, 12, "Rechnung 4711")
                                   + std::string(static_cast<size_t>(PageLimits::kMaxContentBytes) + 1024, ' '));
    fixtures::PageRecipe huge =
        fixtures::pageSpec(a4, "q 500 0 0 500 50 50 cm /Im Do Q\n" + fixtures::textAt(72, 700, 12, "Rechnung 4712"));
    huge.resources = fixtures::imageResource(
        "<< /Subtype /Image /Width 60000 /Height 60000 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
        std::string(4096, '\x80'));
    const QByteArray bytes =
        fixtures::makePdf({inflating, huge, fixtures::pageSpec(a4, fixtures::textAt(72, 700, 12, "Rechnung 4713"))});
    EXPECT_LT(bytes.size(), 2 * 1024 * 1024);
    const auto document = SmartPDFDocument::fromData(bytes);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    EXPECT_FALSE(document->page(0)->string());
    EXPECT_FALSE(document->page(0)->renderImage(36));
    EXPECT_TRUE(document->page(1)->string().value_or(QString()).contains(QStringLiteral("Rechnung 4712")));
    EXPECT_FALSE(document->page(1)->renderImage(36));
    EXPECT_TRUE(document->page(2)->string().value_or(QString()).contains(QStringLiteral("Rechnung 4713")));
    EXPECT_TRUE(document->page(2)->renderImage(36));
}

TEST(HostilePdf, LimitsCountFormsAndStopAtTheirBudget)
{
    // A form drawn by the page counts with the page's own content.
    fixtures::PageRecipe withForm = fixtures::pageSpec({0, 0, 200, 200}, std::string(600, ' ') + "/Fm Do\n");
    withForm.resources = [](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&pdf, std::string(600, ' '));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 10 10]"));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm", form);
        resources.replaceKey("/XObject", xobjects);
    };
    const QByteArray bytes = fixtures::makePdf({withForm});
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("form", bytes.constData(), static_cast<size_t>(bytes.size()));
    const QPDFObjectHandle page = pdf.getAllPages().at(0);
    EXPECT_TRUE(PageLimits::isWithinLimits(page, {.contentBytes = 2000, .imagePixels = 10}));
    EXPECT_FALSE(PageLimits::isWithinLimits(page, {.contentBytes = 1000, .imagePixels = 10}));
    EXPECT_EQ(PageLimits::check(page, {.contentBytes = 1000, .imagePixels = 10}), PageLimits::Verdict::contentTooLarge);
}

// A scan whose pages state a wrong resolution (17.8 × 24.7 inches at 96 pixels per inch) is
// recognised from about its image's pixels, as the same scan at 300 pixels per inch is; a page
// without images keeps its size, within a bound.
TEST(HostilePdf, RecognitionFollowsTheScanNotTheStatedPageSize)
{
    const auto scan = [](QRectF box, int wide, int high) {
        fixtures::PageRecipe page = fixtures::pageSpec(
            box, QStringLiteral("q %1 0 0 %2 0 0 cm /Im Do Q\n").arg(box.width()).arg(box.height()).toStdString());
        page.resources = fixtures::imageResource(
            QStringLiteral("<< /Subtype /Image /Width %1 /Height %2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>")
                .arg(wide)
                .arg(high)
                .toStdString(),
            std::string(64, '\x80'));
        return page;
    };
    const double least = ocrPageImageSide(QSizeF());
    const auto document = SmartPDFDocument::fromData(fixtures::makePdf({
        scan({0, 0, 1282, 1778}, 1709, 2371), // 96 ppi stated
        scan({0, 0, 410, 569}, 1709, 2371),   // the same at 300 ppi
        scan({0, 0, 1191, 1684}, 4961, 7016), // an A2 scan at 300 ppi keeps its pixels
        fixtures::pageSpec({0, 0, 1282, 1778}, fixtures::textAt(72, 700, 12, "no image")),
        fixtures::pageSpec({0, 0, 5000, 5000}, fixtures::textAt(72, 700, 12, "poster")),
    }));
    ASSERT_TRUE(document);
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*document->page(0)), least);
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*document->page(1)), least);
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*document->page(2)), 7016);
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*document->page(3)), ocrPageImageSide(QSizeF(1282, 1778)));
    EXPECT_DOUBLE_EQ(ocrPageImageSide(*document->page(4)), 2 * least);
}
