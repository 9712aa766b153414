#include "export/ExportWriter.h"
#include "export/ExportColumns.h"
#include "export/ExportSummary.h"
#include "export/QYExportDATEV.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"
#include "model/SettingsSchema.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

class ExportWriterTest : public modeltest::ModelTest
{
protected:
    QList<DocumentSchema*> documents(int count)
    {
        QList<DocumentSchema*> list;
        for (int i = 0; i < count; ++i) {
            DocumentSchema* d = newDocument();
            d->setValue(QStringLiteral("title"), QStringLiteral("Doc %1").arg(i));
            d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("10")));
            list << d;
        }
        return list;
    }
    // Gives the document a PDF file in the library's files.
    void withPdf(DocumentSchema* d, const QByteArray& bytes = "%PDF-1.4 test\n")
    {
        const QString reference = QStringLiteral("asset:///client1/%1/a.pdf?t=application/pdf&s=3&d=x").arg(++m_assets);
        d->setZqAsset(reference);
        const QString path = DocumentSchema::fileURLForAssetUrl(reference).toLocalFile();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    DocumentSchema* booking(const QString& title)
    {
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("title"), title);
        d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("119")));
        d->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
        withPdf(d);
        return d;
    }
    static ExportOptions options()
    {
        ExportOptions chosen;
        chosen.csv = chosen.json = chosen.xls = chosen.pdf = chosen.original = true;
        chosen.columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
        return chosen;
    }
    QTemporaryDir dir;

private:
    int m_assets = 0;
};

TEST_F(ExportWriterTest, AFolderWithEveryChosenFormatAndTheDocumentsWithoutAPdfNamed)
{
    const QString target = dir.filePath(QStringLiteral("Export"));
    QDir().mkpath(target + QStringLiteral("/old"));
    const ExportResult result = ExportWriter(options()).exportForPositions(documents(2), target);
    EXPECT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(result.documents, 2);
    EXPECT_EQ(result.withoutPdf, (QStringList{QStringLiteral("Doc 0"), QStringLiteral("Doc 1")}));
    EXPECT_EQ(result.written,
              (QStringList{QStringLiteral("Tabrino.xlsx"), QStringLiteral("Tabrino.csv"),
                           QStringLiteral("Tabrino.json"), QStringLiteral("Tabrino"), QStringLiteral("Originals")}));
    const QDir out(target);
    EXPECT_FALSE(out.exists(QStringLiteral("old"))) << "what stood there went to the trash";
    for (const QString& name : result.written)
        EXPECT_TRUE(out.exists(name)) << name.toStdString();
    QFile json(out.filePath(QStringLiteral("Tabrino.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    EXPECT_TRUE(json.readAll().startsWith("[{"));
}

TEST_F(ExportWriterTest, AZipHoldsTheFilesAtItsTopAndNoFolderIsLeftBehind)
{
    ExportOptions chosen = options();
    chosen.zip = true;
    chosen.xls = chosen.pdf = chosen.original = false;
    chosen.datev = true;
    const QString target = dir.filePath(QStringLiteral("Export.zip"));
    const ExportResult result = ExportWriter(chosen).exportForPositions(documents(0), target);
    ASSERT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("Export.zip")});
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess reader;
    reader.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import io,zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nprint(sorted(z.namelist()))\n"
                                 "print(z.read('Tabrino.json').decode())\n"
                                 "d=zipfile.ZipFile(io.BytesIO(z.read('DATEV.zip')))\n"
                                 "print(d.namelist(), b'<content' in d.read('document.xml'))"),
                  target});
    ASSERT_TRUE(reader.waitForFinished(testsupport::kWaitLimitMs));
    const QByteArray out = reader.readAllStandardOutput();
    EXPECT_EQ(out.toStdString(), "['DATEV.zip', 'Tabrino.csv', 'Tabrino.json']\n[]\n['document.xml'] True\n")
        << reader.readAllStandardError().toStdString();
}

// Export names longer than a file system holds (a contact or title of 400 bytes) still get the
// documents' PDFs written, under names cut to fit and apart from each other.
TEST_F(ExportWriterTest, DocumentsWithVeryLongNamesKeepTheirPdfs)
{
    for (const QString& name : {QString(400, u'x'), QString(400, QChar(0xE4))}) {
        SCOPED_TRACE(name.left(1).toStdString());
        SettingsSchema::zqSingleton(moc.get())->setValue(QStringLiteral("sTemplateExport"), name);
        ExportOptions chosen;
        chosen.pdf = true;
        const QString target = dir.filePath(QStringLiteral("Long"));
        const ExportResult result = ExportWriter(chosen).exportForPositions(
            {booking(QStringLiteral("a")), booking(QStringLiteral("b"))}, target);
        EXPECT_TRUE(result.withoutPdf.isEmpty()) << result.withoutPdf.join(u',').toStdString();
        EXPECT_EQ(result.documentsIn.value(QStringLiteral("Tabrino")), 2);
        EXPECT_EQ(QDir(target + QStringLiteral("/Tabrino")).entryList(QDir::Files).size(), 2);
    }
}

// A DATEV-only export: every document left out is named with its reason, and the count of those
// in the package is told.
TEST_F(ExportWriterTest, TheDocumentsLeftOutOfTheDatevPackageAreNamed)
{
    DocumentSchema* zero = booking(QStringLiteral("Zero"));
    zero->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("0")));
    DocumentSchema* undated = booking(QStringLiteral("Undated"));
    undated->setValue(QStringLiteral("date"), QVariant());
    DocumentSchema* noPdf = newDocument();
    noPdf->setValue(QStringLiteral("title"), QStringLiteral("No PDF"));
    noPdf->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("5")));
    noPdf->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    DocumentSchema* plain = booking(QStringLiteral("Contract"));
    plain->setValue(QStringLiteral("gross"), QVariant());
    plain->setValue(QStringLiteral("doctype"), QStringLiteral("contract-type"));
    ExportOptions chosen;
    chosen.datev = true;
    const ExportResult result = ExportWriter(chosen).exportForPositions(
        {booking(QStringLiteral("Shop")), zero, undated, noPdf, plain, booking(QStringLiteral("Rent"))},
        dir.filePath(QStringLiteral("Export")));
    EXPECT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(result.written, QStringList{QStringLiteral("DATEV.zip")});
    EXPECT_EQ(result.documentsIn.value(QStringLiteral("DATEV.zip")), 2);
    EXPECT_EQ(result.leftOutOfDatev,
              (QStringList{QStringLiteral("Zero: no amount"), QStringLiteral("Undated: no date"),
                           QStringLiteral("No PDF: no PDF"), QStringLiteral("Contract: a plain document")}));
    EXPECT_TRUE(ExportSummary::hasProblems(result));
    const QString summary = ExportSummary::text(result, QStringLiteral("/x/Export"));
    EXPECT_TRUE(summary.contains(QStringLiteral("DATEV.zip: 2 documents"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Left out of DATEV.zip (4):"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Undated: no date")));
}

// A writer that cannot write its file (a read-only place stands where it goes) is named as failed;
// the other files are written, and an export without failures says what went where.
TEST_F(ExportWriterTest, AFileThatCannotBeWrittenIsAFailureTheUserIsToldOf)
{
    const QList<DocumentSchema*> docs{booking(QStringLiteral("Shop")), booking(QStringLiteral("Rent"))};
    ExportOptions chosen = options();
    chosen.pdf = chosen.original = false;
    chosen.datev = true;
    const QString target = dir.filePath(QStringLiteral("Export"));
    ExportResult result = ExportWriter(chosen).exportForPositions(docs, target);
    EXPECT_FALSE(ExportSummary::hasProblems(result)) << ExportSummary::text(result, target).toStdString();
    EXPECT_EQ(result.documentsIn.value(QStringLiteral("Tabrino.csv")), 2);
    const QString summary = ExportSummary::text(result, target);
    for (const char* line : {"DATEV.zip: 2 documents", "Tabrino.xlsx: 2 documents", "Tabrino.csv: 2 documents",
                             "Tabrino.json: 2 documents"})
        EXPECT_TRUE(summary.contains(QString::fromLatin1(line))) << summary.toStdString();

    // After each step the place of the next file is taken by a folder: none of them can be written,
    // and each is named as failed, while the export goes on to the end.
    ExportWriter blocked(chosen);
    const QString into = dir.filePath(QStringLiteral("Blocked"));
    const QStringList next{QStringLiteral("Tabrino.xlsx"), QStringLiteral("Tabrino.csv"),
                           QStringLiteral("Tabrino.json")};
    blocked.setProgress([&](int done, int) {
        if (done <= next.size())
            QDir().mkpath(into + u'/' + next[done - 1] + QStringLiteral("/inside"));
        return true;
    });
    result = blocked.exportForPositions(docs, into);
    EXPECT_EQ(result.failure, ExportResult::Failure::None);
    EXPECT_EQ(result.written, QStringList{QStringLiteral("DATEV.zip")});
    ASSERT_EQ(result.failedFiles.size(), 3);
    for (qsizetype i = 0; i < next.size(); ++i)
        EXPECT_TRUE(result.failedFiles[i].startsWith(next[i] + QStringLiteral(": ")))
            << result.failedFiles[i].toStdString();
    EXPECT_TRUE(ExportSummary::hasProblems(result));
    EXPECT_TRUE(ExportSummary::text(result, into).contains(QStringLiteral("Files that could not be written (3):")));

    // The DATEV writer itself reports an archive it could not write.
    const QString taken = dir.filePath(QStringLiteral("taken.zip"));
    QDir().mkpath(taken + QStringLiteral("/inside"));
    EXPECT_FALSE(QYExportDATEV::exportDATEVForPositions(docs, taken));
}

} // namespace

namespace {

// One file of every document's pages, joined or formatted: documents without a PDF are named in
// the result; a formatted file still has their blank framed sheets.
TEST_F(ExportWriterTest, TheSingleFileNamesTheDocumentsWithoutAPdf)
{
    for (const bool formatted : {false, true}) {
        SCOPED_TRACE(formatted);
        ExportOptions chosen = options();
        chosen.csv = chosen.json = chosen.xls = chosen.original = false;
        chosen.pdfMode = 1;
        chosen.pdfFormatted = formatted;
        chosen.pdfDuplex = true;
        const QString target = dir.filePath(QStringLiteral("Export"));
        const ExportResult result = ExportWriter(chosen).exportForPositions(documents(2), target);
        EXPECT_EQ(result.failure, ExportResult::Failure::None);
        EXPECT_EQ(result.withoutPdf, (QStringList{QStringLiteral("Doc 0"), QStringLiteral("Doc 1")}));
        EXPECT_EQ(result.written, formatted ? QStringList{QStringLiteral("Tabrino.pdf")} : QStringList{});
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral("/Tabrino.pdf")), formatted);
    }
}

} // namespace
