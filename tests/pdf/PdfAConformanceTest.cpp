/*
 * Runs small PDFs made in memory through `PdfAConformance::apply` and reads the returned bytes
 * back with qpdf. One input carries a known Info dictionary, and its entries must come back in the
 * XMP metadata, next to the PDF/A part and level and an output intent with an embedded profile.
 * The other inputs are a PDF left as the fixture makes it and bytes that are no PDF, which must
 * give an empty optional.
 */
#include "pdf/PdfAConformance.h"

#include "EditFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace editfixtures;

// The Info text is parsed as PDF syntax and replaces whatever Info the trailer had; the file is
// then written anew.
QByteArray withInfo(const QByteArray& data, const char* info)
{
    QPDF pdf;
    readFromMemory(pdf, data);
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(info)));
    return writeToMemory(pdf);
}

QString metadataOf(QPDF& pdf)
{
    QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
    // qpdf answers a missing key with a null object, so this also covers a catalog without
    // metadata.
    if (!metadata.isStream())
        return {};
    const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_all);
    return QString::fromUtf8(reinterpret_cast<const char*>(data->getBuffer()), static_cast<qsizetype>(data->getSize()));
}

TEST(PdfAConformanceTest, MetadataRepeatsTheInfoAndDeclaresTheConformance)
{
    const QByteArray source =
        withInfo(shapesPdf(), "<< /Producer (Pagevise.app) /Creator (Pagevise.app) /Title (Rechnung <4711> & Co)"
                              " /CreationDate (D:20240315103000+01'00') >>");
    // The fixed UTC time makes the modification date predictable: 3:04:05 on 2 January 2026
    // becomes D:20260102030405Z in the Info.
    const std::optional<QByteArray> out =
        PdfAConformance::apply(source, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    ASSERT_TRUE(out);
    QString report;
    EXPECT_TRUE(qpdfCheckPasses(*out, &report)) << report.toStdString();

    QPDF pdf;
    readFromMemory(pdf, *out);
    EXPECT_GE(pdf.getPDFVersion(), std::string("1.7"));
    const QString xmp = metadataOf(pdf);
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdfaid:part>2</pdfaid:part>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdfaid:conformance>B</pdfaid:conformance>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<pdf:Producer>Pagevise.app</pdf:Producer>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<xmp:CreatorTool>Pagevise.app</xmp:CreatorTool>")));
    // The title holds <, > and &, which would break the XML if they were copied unescaped.
    EXPECT_TRUE(xmp.contains(QStringLiteral("Rechnung &lt;4711&gt; &amp; Co")));
    // The creation date is kept and repeated; the modification date is now.
    EXPECT_TRUE(xmp.contains(QStringLiteral("<xmp:CreateDate>2024-03-15T10:30:00+01:00</xmp:CreateDate>")));
    EXPECT_TRUE(xmp.contains(QStringLiteral("<xmp:ModifyDate>2026-01-02T03:04:05Z</xmp:ModifyDate>")));
    EXPECT_EQ(pdf.getTrailer().getKey("/Info").getKey("/ModDate").getUTF8Value(), "D:20260102030405Z");

    QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
    ASSERT_TRUE(intents.isArray());
    ASSERT_EQ(intents.getArrayNItems(), 1);
    QPDFObjectHandle intent = intents.getArrayItem(0);
    EXPECT_EQ(intent.getKey("/S").getName(), "/GTS_PDFA1");
    EXPECT_TRUE(intent.getKey("/DestOutputProfile").isStream());
    EXPECT_EQ(intent.getKey("/DestOutputProfile").getDict().getKey("/N").getIntValue(), 3);
}

TEST(PdfAConformanceTest, ADocumentWithoutInfoGetsOneAndBytesThatAreNoPdfGiveNothing)
{
    const std::optional<QByteArray> out = PdfAConformance::apply(shapesPdf());
    ASSERT_TRUE(out);
    QPDF pdf;
    readFromMemory(pdf, *out);
    // No time was passed in, so the test asks for a date string but not for its value.
    EXPECT_TRUE(pdf.getTrailer().getKey("/Info").getKey("/CreationDate").isString());
    EXPECT_TRUE(qpdfCheckPasses(*out));
    EXPECT_FALSE(PdfAConformance::apply(QByteArray("no pdf at all")));
}

} // namespace
