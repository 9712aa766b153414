// The import with the real feature script and the PDF engine's extraction.
#include "ImportFixture.h"

#include "import/ScriptFeatureReader.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace importtest;

namespace {

const QString kSamples = QStringLiteral(PAPYRANT_PDF_SAMPLES);

class ImportFeaturesTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        shell->steps.features = std::make_shared<ScriptFeatureReader>(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    }
};

} // namespace

// A text invoice imported into the library ends with the values the feature script reads from
// its text, its content and fingerprint, and its file.
TEST_F(ImportFeaturesTest, TextInvoiceGetsItsValuesFromTheScript)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString file = kSamples + QStringLiteral("/corpus/XML-Rechnung/FX/EN16931_2_Teilrechnung.pdf");
    QFile source(file);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray pdf = source.readAll();
    const QString path = writeFile(QStringLiteral("teilrechnung.pdf"), pdf);
    auto session = importBatch({QUrl::fromLocalFile(path)});
    ASSERT_EQ(session->importCount(), 1) << session->errorMessages().join(u'\n').toStdString();
    auto* doc = document(*library, session->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"23.54"));
    EXPECT_EQ(doc->dayDate().date(), QDate(2018, 6, 13));
    EXPECT_EQ(doc->zqCurrencyCode(), QStringLiteral("EUR"));
    EXPECT_FALSE(doc->stringValue(QStringLiteral("content")).isEmpty());
    EXPECT_EQ(doc->zqAssetData(), pdf);
    library->close();
}
