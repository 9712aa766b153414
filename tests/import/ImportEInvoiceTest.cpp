// The import with the real e-invoice script: XML invoices become documents with a rendered PDF,
// PDFs that carry an invoice take its values, and what is no invoice is refused.
#include "ImportFixture.h"

#include "import/ScriptEInvoiceReader.h"

#include "pdf/PdfAttachments.h"

#include <QDirIterator>

using namespace importtest;

namespace {

const QString kSamples = QStringLiteral(PAPYRANT_TEST_DATA "/invoices");

QByteArray sample(const QString& path)
{
    QFile file(kSamples + u'/' + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ImportEInvoiceTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        shell->steps.einvoices = std::make_shared<ScriptEInvoiceReader>(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    }
};

} // namespace

TEST_F(ImportEInvoiceTest, AnXmlInvoiceBecomesADocumentWithItsRenderedPdf)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray xml =
        sample(QStringLiteral("einvoice-xml/corpus/XML-Rechnung/UBL/EN16931_1_Teilrechnung.ubl.xml"));
    ASSERT_FALSE(xml.isEmpty());
    auto session = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("rechnung.xml"), xml))});
    ASSERT_EQ(session->importCount(), 1) << session->errorMessages().join(u'\n').toStdString();
    auto* doc = document(*library, session->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"197.65"));
    EXPECT_EQ(doc->dayDate().date(), QDate(2018, 6, 5));
    EXPECT_EQ(doc->zqCurrencyCode(), QStringLiteral("EUR"));
    EXPECT_TRUE(doc->zqAssetData().value_or(QByteArray()).startsWith("%PDF-"));
    EXPECT_EQ(doc->zqAssetOriginalData(), xml);
    library->close();
}

TEST_F(ImportEInvoiceTest, APdfTakesTheValuesOfTheInvoiceItCarries)
{
    const QByteArray pdf = sample(QStringLiteral("einvoice-pdf/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdfHasEmbeddedFiles(pdf));
    auto library = openWithImport();
    ASSERT_TRUE(library);
    auto session = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("teilrechnung.pdf"), pdf))});
    ASSERT_EQ(session->importCount(), 1) << session->errorMessages().join(u'\n').toStdString();
    auto* doc = document(*library, session->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"197.65"));
    EXPECT_EQ(doc->dayDate().date(), QDate(2018, 6, 5));
    EXPECT_EQ(doc->zqAssetData(), pdf);
    library->close();
}

TEST_F(ImportEInvoiceTest, AnXmlThatIsNoInvoiceIsRefusedAndLeavesNothing)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray bad = sample(QStringLiteral("einvoice-bad/mustang/validator/src/test/resources/invalidV1.xml"));
    ASSERT_FALSE(bad.isEmpty());
    auto session = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("kaputt.xml"), bad))});
    EXPECT_EQ(session->importCount(), 0);
    EXPECT_EQ(session->errorMessages().size(), 1);
    EXPECT_TRUE(documents(*library).isEmpty());
    library->close();
}

TEST(PdfAttachments, OnlyPdfsWithFilesOfTheirOwnCount)
{
    EXPECT_FALSE(pdfHasEmbeddedFiles(QByteArray()));
    EXPECT_FALSE(pdfHasEmbeddedFiles("%PDF-1.4 cut short"));
    EXPECT_FALSE(
        pdfHasEmbeddedFiles(sample(QStringLiteral("pdf-text/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"))));
}
