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

// A page whose content inflates past the limit and one that draws an image of 60000 × 60000
// pixels (both a few hundred kilobytes of file) are shown and read as empty, at once; the page
// beside them is read as always.
TEST(HostilePdf, PagesBeyondTheLimitsShowEmpty)
{
    const QRectF a4(0, 0, 595, 842);
    const fixtures::PageRecipe inflating =
        fixtures::pageSpec(a4, fixtures::textAt(72, 700, 12, "Rechnung 4711")
                                   + std::string(static_cast<size_t>(PageLimits::kMaxContentBytes) + 1024, ' '));
    fixtures::PageRecipe huge =
        fixtures::pageSpec(a4, "q 500 0 0 500 50 50 cm /Im Do Q\n" + fixtures::textAt(72, 700, 12, "Rechnung 4712"));
    huge.resources = [](QPDF& pdf, QPDFObjectHandle resources) {
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(4096, '\x80'));
        QPDFObjectHandle keys = QPDFObjectHandle::parse(
            "<< /Subtype /Image /Width 60000 /Height 60000 /BitsPerComponent 8 /ColorSpace /DeviceGray >>");
        for (const auto& key : keys.getKeys())
            image.getDict().replaceKey(key, keys.getKey(key));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image);
        resources.replaceKey("/XObject", xobjects);
    };
    const QByteArray bytes =
        fixtures::makePdf({inflating, huge, fixtures::pageSpec(a4, fixtures::textAt(72, 700, 12, "Rechnung 4713"))});
    EXPECT_LT(bytes.size(), 2 * 1024 * 1024);
    const auto document = SmartPDFDocument::fromData(bytes);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    for (const int beyond : {0, 1}) {
        SCOPED_TRACE(beyond);
        EXPECT_FALSE(document->page(beyond)->string());
        EXPECT_FALSE(document->page(beyond)->renderImage(36));
    }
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
}
