#include "export/ExportWriter.h"
#include "export/ExportColumns.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"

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
    static ExportOptions options()
    {
        ExportOptions chosen;
        chosen.csv = chosen.json = chosen.xls = chosen.pdf = chosen.original = true;
        chosen.columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
        return chosen;
    }
    QTemporaryDir dir;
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
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QByteArray out = reader.readAllStandardOutput();
    EXPECT_EQ(out.toStdString(), "['DATEV.zip', 'Tabrino.csv', 'Tabrino.json']\n[]\n['document.xml'] True\n")
        << reader.readAllStandardError().toStdString();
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
