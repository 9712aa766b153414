// The export through a real library: sample invoices imported with the real feature script,
// exported into a ZIP with every format, and read back with other tools (Python's csv and zipfile,
// LibreOffice for the spreadsheet, qpdf for the PDFs) by check_export.py.
#include "export/ExportColumns.h"
#include "export/ExportServiceRegistration.h"
#include "export/ExportWriter.h"

#include "import/ImportFixture.h"
#include "import/ScriptFeatureReader.h"

#include "model/SettingsSchema.h"

#include "pdf/SmartPDFDocument.h"

#include "foundation/JsonWriter.h"

#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

using namespace importtest;

namespace {

const QString kSamples = QStringLiteral(PAPYRANT_TEST_DATA "/invoices");

// The text invoices, and one e-invoice without a text twin: 30 documents.
QList<QUrl> sampleFiles()
{
    QStringList paths;
    QDirIterator it(kSamples + QStringLiteral("/pdf-text"), {QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    std::sort(paths.begin(), paths.end());
    paths << kSamples
                 + QStringLiteral("/einvoice-pdf/corpus/ZUGFeRDv1/correct/Mustangproject/"
                                  "MustangGnuaccountingBeispielRE-20150613_503.pdf");
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

class ExportLibraryTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        registerExportServices();
        ImportFixture::SetUp();
        shell->steps.features = std::make_shared<ScriptFeatureReader>(QStringLiteral(PAPYRANT_SCRIPTS_DIR));
        questions->importDuplicate = true;
    }
    void TearDown() override
    {
        ImportFixture::TearDown();
        unregisterExportServices();
    }

    // Runs the checker on what the export wrote; its output when it finds faults.
    static std::optional<std::string> check(const QVariantMap& expected, const QString& folder)
    {
        const QString file = QDir(folder).filePath(QStringLiteral("expected.json"));
        QFile json(file);
        if (!json.open(QIODevice::WriteOnly) || json.write(jsonData(expected)) < 0)
            return "cannot write " + file.toStdString();
        json.close();
        QProcess checker;
        checker.setProcessChannelMode(QProcess::MergedChannels);
        checker.start(QStringLiteral("python3"), {QStringLiteral(PAPYRANT_CHECK_EXPORT), file});
        if (!checker.waitForFinished(600000))
            return "the checker did not end";
        const QByteArray output = checker.readAll();
        if (checker.exitStatus() != QProcess::NormalExit || checker.exitCode() != 0)
            return output.toStdString();
        return std::nullopt;
    }
};

TEST_F(ExportLibraryTest, ThirtySamplesInAZipWithEveryFormatReadBackByOtherTools)
{
    for (const char* tool : {"python3", "soffice", "qpdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QList<QUrl> files = sampleFiles();
    ASSERT_EQ(files.size(), 30);
    auto session = importBatch(files);
    ASSERT_EQ(session->importCount(), 30) << session->errorMessages().join(u'\n').toStdString();
    const QList<DocumentSchema*> docs = documents(*library);
    ASSERT_EQ(docs.size(), 30);

    // What the library says: the documents' amounts in its currency and their pages.
    Decimal sum;
    int pages = 0;
    int duplexPages = 0;
    for (const DocumentSchema* doc : docs) {
        sum = sum + doc->amountNormalized().value_or(Decimal());
        const SmartPDFDocument::Ptr pdf = SmartPDFDocument::fromURL(doc->zqAssetFileUrl());
        ASSERT_TRUE(pdf) << doc->title().toStdString();
        pages += pdf->pageCount();
        duplexPages += pdf->pageCount() + pdf->pageCount() % 2;
    }
    ASSERT_GT(sum, Decimal());

    // Every column shown, every format chosen, the PDFs joined.
    QVariantList columns = ExportColumns::catalogue(library->currency(), {});
    for (QVariant& column : columns) {
        QVariantMap entry = column.toMap();
        entry.insert(QStringLiteral("hidden"), false);
        column = entry;
    }
    ExportOptions options = ExportOptions::fromLocal(*library->settingsLocal(), columns);
    options.datev = options.xls = options.csv = options.json = options.pdf = options.original = options.zip = true;
    options.pdfMode = 1;
    const QString zip = root.filePath(QStringLiteral("Export.zip"));
    const ExportResult result = ExportWriter(options).exportForPositions(docs, zip);
    ASSERT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(result.documents, 30);
    EXPECT_TRUE(result.withoutPdf.isEmpty()) << result.withoutPdf.join(u", ").toStdString();
    const QStringList everything{QStringLiteral("DATEV.zip"),   QStringLiteral("Tabrino.xlsx"),
                                 QStringLiteral("Tabrino.csv"), QStringLiteral("Tabrino.json"),
                                 QStringLiteral("Tabrino.pdf"), QStringLiteral("Originals")};
    EXPECT_EQ(result.written, everything);

    const QLocale locale;
    QVariantMap expected{{QStringLiteral("zip"), zip},
                         {QStringLiteral("files"), everything},
                         {QStringLiteral("documents"), 30},
                         {QStringLiteral("sumTitle"), QStringLiteral("Amount in %1").arg(library->currency())},
                         {QStringLiteral("group"), locale.groupSeparator()},
                         {QStringLiteral("decimal"), locale.decimalPoint()},
                         {QStringLiteral("sum"), sum.toString()},
                         {QStringLiteral("pages"), pages}};
    EXPECT_EQ(check(expected, root.path()), std::nullopt);

    // The formatted file for two-sided printing: every document completed to an even count.
    ExportOptions formatted = options;
    formatted.datev = formatted.xls = formatted.csv = formatted.json = formatted.original = false;
    formatted.pdfFormatted = formatted.pdfDuplex = true;
    const QString second = root.filePath(QStringLiteral("Formatted.zip"));
    const ExportResult printed = ExportWriter(formatted).exportForPositions(docs, second);
    ASSERT_EQ(printed.failure, ExportResult::Failure::None);
    EXPECT_EQ(printed.written, QStringList{QStringLiteral("Tabrino.pdf")});
    expected.insert(QStringLiteral("zip"), second);
    expected.insert(QStringLiteral("files"), QStringList{QStringLiteral("Tabrino.pdf")});
    expected.insert(QStringLiteral("pages"), duplexPages);
    EXPECT_EQ(check(expected, root.path()), std::nullopt);
    library->close();
}

} // namespace
