// The import with the real e-invoice script: XML invoices become documents with a rendered PDF,
// PDFs that carry an invoice take its values, and what is no invoice is refused.
#include "ImportFixture.h"

#include "import/ScriptEInvoiceReader.h"
#include "import/ScriptFeatureReader.h"

#include "pdf/PdfAttachments.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace importtest;

namespace {

// Runs e-invoice samples from the test data folder through the import and compares the resulting
// documents with known values. The fixture sets the script reader for invoices before the library
// opens, while the feature reader stays a counting double unless a test replaces it. Single
// samples check an XML file, a PDF carrying an invoice and a refused XML. The large test reads its
// cases from a JSON-lines file, imports them as one batch and finds each document again by its
// title. The last test checks the detection of embedded files without a library.
const QString kSamples = QStringLiteral(PAPYRANT_TEST_DATA "/invoices");

// An unreadable file gives an empty array, the same as an empty file, so the import tests assert
// that the bytes are not empty before they use them.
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
        // The base SetUp has already filled the same steps with the feature double. This must come
        // before openWithImport, because attachTo hands the steps to QYImport::create when the
        // library opens.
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
    // A missing asset turns into empty bytes here, so the check fails instead of reading an empty
    // optional.
    EXPECT_TRUE(doc->zqAssetData().value_or(QByteArray()).startsWith("%PDF-"));
    EXPECT_EQ(doc->zqAssetOriginalData(), xml);
    // The values are the XML's: the rendered PDF's text is read, the feature script not run.
    EXPECT_EQ(features->calls, 0);
    EXPECT_EQ(features->textReadings, 1);
    library->close();
}

TEST_F(ImportEInvoiceTest, APdfTakesTheValuesOfTheInvoiceItCarries)
{
    const QByteArray pdf = sample(QStringLiteral("einvoice-pdf/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    // Confirms the sample really carries a file; otherwise the values below would prove nothing
    // about embedded invoices.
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
    // textForImport of the double returns text and no amount, so with no call of
    // parseFeaturesForImport the gross cannot have come from the feature reader.
    EXPECT_EQ(features->calls, 0);
    EXPECT_EQ(features->textReadings, 1);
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
    // documents() leaves out deleted records, so this says that no undeleted document remains
    // after the refusal.
    EXPECT_TRUE(documents(*library).isEmpty());
    library->close();
}

namespace {

// A sample invoice and the values its XML holds.
struct SampleCase
{
    // Path relative to kSamples, as sample() expects it.
    QString file;
    QJsonObject expected;
    // Names of the fields that differences() must not compare for this sample.
    QStringList unscored;
};

QList<SampleCase> eInvoiceCases()
{
    QList<SampleCase> cases;
    QFile file(kSamples + QStringLiteral("/cases.jsonl"));
    // An unreadable list gives no cases; the caller's minimum of 100 turns that into a failure
    // rather than a loop over nothing.
    if (!file.open(QIODevice::ReadOnly))
        return cases;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Each line is an object of its own. The empty piece after a final newline parses to an
        // empty object, whose kind is empty, and is skipped below.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString kind = object.value(QStringLiteral("kind")).toString();
        if (kind != u"einvoice-xml" && kind != u"einvoice-pdf")
            continue;
        cases.append({object.value(QStringLiteral("file")).toString(),
                      object.value(QStringLiteral("expected")).toObject(),
                      object.value(QStringLiteral("unscored")).toObject().keys()});
    }
    return cases;
}

std::optional<Decimal> cents(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    // toString() yields text only for JSON strings, so the amounts have to be written as strings
    // in the case file.
    return Decimal::fromString(value.toString()).rounded(2);
}

// Rates as the record keeps them: a rate of 0 % is no tax detail.
QSet<QString> ratesWithoutZero(const QStringList& rates)
{
    // Both sides pass through the same Decimal conversion, so they are compared in one spelling,
    // and the set drops repeated rates.
    QSet<QString> set;
    for (const QString& rate : rates)
        if (const Decimal value = Decimal::fromString(rate); !value.isZero())
            set.insert(value.toString());
    return set;
}

// What the document differs in from the sample's XML, as "field: expected / got" lines.
QStringList differences(const SampleCase& c, const DocumentSchema& doc)
{
    QStringList out;
    // Records a line only for a scored field whose two texts differ. Missing values arrive as
    // empty strings, so a value absent on both sides counts as equal.
    const auto check = [&](const char* field, const QString& expected, const QString& got) {
        if (!c.unscored.contains(QLatin1String(field)) && expected != got)
            out << QStringLiteral("%1: %2 / %3").arg(QLatin1String(field), expected, got);
    };
    const QJsonObject& e = c.expected;
    const QDateTime date = doc.value(QStringLiteral("date")).toDateTime();
    // The stored moment is compared as a local calendar day: 2018-06-04 22:00 UTC is 2018-06-05 in
    // a zone two hours ahead. An invalid date becomes empty and matches a case without one.
    check("date", e.value(QStringLiteral("date")).toString(),
          date.isValid() ? date.toLocalTime().date().toString(Qt::ISODate) : QString());
    const auto amount = [](const std::optional<Decimal>& value) { return value ? value->toString() : QString(); };
    check("gross", amount(cents(e.value(QStringLiteral("gross")))), amount(doc.zqGross()));
    // A tax of 0 leaves the record without a tax.
    std::optional<Decimal> tax = cents(e.value(QStringLiteral("tax")));
    if (tax && tax->isZero())
        tax.reset();
    check("tax", amount(tax), amount(doc.decimalValue(QStringLiteral("tax"))));
    QStringList expectedRates;
    for (const QJsonValue& rate : e.value(QStringLiteral("taxRates")).toArray())
        expectedRates << rate.toString();
    QStringList expectedSorted = ratesWithoutZero(expectedRates).values();
    QStringList gotSorted = ratesWithoutZero(doc.zqTaxDetailsObject().keys()).values();
    // A QSet has no fixed order, so both lists are sorted before joining. The order is that of
    // text, not of numbers: 7, 19 and 0 end as "19 7".
    expectedSorted.sort();
    gotSorted.sort();
    check("taxRates", expectedSorted.join(u' '), gotSorted.join(u' '));
    // IBANs may be grouped with spaces on either side; only the other characters count.
    check("iban", e.value(QStringLiteral("iban")).toString().remove(u' '),
          doc.stringValue(QStringLiteral("iban")).remove(u' '));
    check("currency", e.value(QStringLiteral("currency")).toString(), doc.zqCurrencyCode());
    return out;
}

} // namespace

// Every e-invoice sample imported as a user imports it, with the real feature script reading
// the rendered or carried PDF after the invoice: each document holds the values of its XML,
// never figures the script found in the text beside them (notes quoting other amounts, a
// credit note's "Taxable amount 1.00").
TEST_F(ImportEInvoiceTest, EverySampleKeepsTheValuesOfItsXml)
{
    // Replaces the double in the steps before the library opens. The member features still points
    // to the double, so its counters say nothing in this test.
    shell->steps.features = std::make_shared<ScriptFeatureReader>(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
    const QList<SampleCase> cases = eInvoiceCases();
    ASSERT_GE(cases.size(), 100);
    auto library = openWithImport();
    ASSERT_TRUE(library);
    QList<QUrl> urls;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QByteArray bytes = sample(cases[i].file);
        ASSERT_FALSE(bytes.isEmpty()) << cases[i].file.toStdString();
        // The index as file name keeps samples with equal names from overwriting each other in the
        // inbox, and leads from the document's title back to its case, such as "0.xml" for the
        // first one.
        urls << QUrl::fromLocalFile(
            writeFile(QStringLiteral("%1.%2").arg(i).arg(QFileInfo(cases[i].file).suffix()), bytes));
    }
    auto session = importBatch(urls);
    // An expectation, not an assertion: after a wrong count the loop below still runs and names
    // the samples that are missing.
    EXPECT_EQ(session->importCount(), cases.size()) << session->errorMessages().join(u'\n').toStdString();
    QHash<QString, DocumentSchema*> byTitle;
    for (DocumentSchema* doc : documents(*library))
        byTitle.insert(doc->title(), doc);
    int right = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // value() gives a null pointer for a title that is not in the hash, which is how a sample
        // without a document shows up.
        DocumentSchema* doc = byTitle.value(QStringLiteral("%1.%2").arg(i).arg(QFileInfo(cases[i].file).suffix()));
        if (!doc) {
            ADD_FAILURE() << cases[i].file.toStdString() << " was not imported";
            continue;
        }
        // The content check adds its line to the same list, so one message shows everything wrong
        // with a sample.
        QStringList wrong = differences(cases[i], *doc);
        // Its text is searchable all the same.
        if (doc->stringValue(QStringLiteral("content")).trimmed().size() < 9)
            wrong << QStringLiteral("no content");
        EXPECT_TRUE(wrong.isEmpty()) << cases[i].file.toStdString() << "\n  "
                                     << wrong.join(QStringLiteral("\n  ")).toStdString();
        right += wrong.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(right, cases.size());
    library->close();
}

// Empty and truncated bytes must answer false, as must a complete PDF without files of its own.
// The last sample shares its file name with the one used above that does carry an invoice, but
// comes from another folder.
TEST(PdfAttachments, OnlyPdfsWithFilesOfTheirOwnCount)
{
    EXPECT_FALSE(pdfHasEmbeddedFiles(QByteArray()));
    EXPECT_FALSE(pdfHasEmbeddedFiles("%PDF-1.4 cut short"));
    EXPECT_FALSE(
        pdfHasEmbeddedFiles(sample(QStringLiteral("pdf-text/corpus/XML-Rechnung/FX/EN16931_1_Teilrechnung.pdf"))));
}
