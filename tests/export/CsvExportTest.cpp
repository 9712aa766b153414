/*
 * Checks the bytes of single CSV lines and of a whole exported table. The first test hands values
 * to the line writer and compares the quoted, semicolon-separated result. The second goes the full
 * way, from the column catalogue through the rows to a file, and lets Python's csv module parse
 * what was written. Both set the ICU default locale first, because amounts are formatted by it and
 * the setting outlives the test that made it.
 */
#include "export/CsvExport.h"
#include "export/ExportColumns.h"

#include "model/ModelFixture.h"
#include "model/SettingsSchema.h"
#include "support/MainLoop.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace {

using modeltest::dec;

// Numbers are written in the locale of the text library.
void useLocale(const char* name)
{
    // The default locale belongs to the whole process, so a switch stays in force for later tests;
    // the German check below therefore ends by setting en_US again.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
}

TEST(CsvExport, FieldsAreQuotedAndTextsThatLookLikeFormulasAreDisarmed)
{
    useLocale("en_US");
    struct Case
    {
        QVariant value;
        QByteArray field;
    } cases[] = {
        {QStringLiteral("a;b"), "\"a;b\""},
        {QStringLiteral("line\nbreak"), "\"line\nbreak\""},
        {QStringLiteral("say \"hi\""), "\"say \"\"hi\"\"\""},
        {QStringLiteral("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
        {QStringLiteral("+1"), "\"'+1\""},
        {QStringLiteral("-2"), "\"'-2\""},
        {QStringLiteral("@SUM(A1)"), "\"'@SUM(A1)\""},
        {QStringLiteral("\tx"), "\"'\tx\""},
        {QStringLiteral("-cmd|' /C calc'!A0"), "\"'-cmd|' /C calc'!A0\""},
        {QStringLiteral("+-A1"), "\"'+-A1\""},
        {QStringLiteral("-.5"), "\"'-.5\""},
        // Signs before nothing a formula goes on with are text to a spreadsheet, and stay as typed.
        {QStringLiteral("-"), "\"-\""},
        {QStringLiteral("--.pdf"), "\"--.pdf\""},
        {QStringLiteral("- notes"), "\"- notes\""},
        {QVariant::fromValue(dec("-1234.5")), "\"-1,234.50\""}, // an amount stays a number
        {QVariant(), "\"\""},
        {QString(), "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // A line of one value has no separator at its end, just the quoted field and a newline.
        EXPECT_EQ(CsvExport::makeCSVLineOfArray({c.value}), c.field + "\n");
    }
    EXPECT_EQ(CsvExport::makeCSVLineOfArray({QStringLiteral("a"), QStringLiteral("b")}), "\"a\";\"b\"\n");
    // A file name names a file beside the table: never changed, whatever it begins with.
    EXPECT_EQ(CsvExport::makeCSVLineOfArray({QStringLiteral("=a.pdf"), QStringLiteral("=a.pdf")}, {1}),
              "\"'=a.pdf\";\"=a.pdf\"\n");
    // Group and decimal signs swap with the locale: 1234.5 becomes 1.234,50 here, where en_US
    // would give 1,234.50.
    useLocale("de_DE");
    EXPECT_EQ(CsvExport::makeCSVLineOfArray({QVariant::fromValue(dec("1234.5"))}), "\"1.234,50\"\n");
    useLocale("en_US");
}

using CsvFile = modeltest::ModelTest;

TEST_F(CsvFile, TheFileHasTheVisibleColumnsInEveryLineAndReadsBackInACsvReader)
{
    useLocale("en_US");
    workspace->setDefaultCurrency(QStringLiteral("EUR"));
    // Export file names that begin like a formula: they name files beside the table, and stay.
    SettingsSchema::zqSingleton(moc.get())->setValue(QStringLiteral("sTemplateExport"), QStringLiteral("=Rent"));
    QList<DocumentSchema*> documents;
    for (const char* title : {"Rent; March", "=cmd|' /C calc'!A0", "Quote \"x\""}) {
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("title"), QString::fromUtf8(title));
        d->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("1190.5")));
        documents << d;
    }
    QVariantList columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
    for (QVariant& column : columns) {
        QVariantMap entry = column.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        // The four visible columns come out in catalogue order, which is paid, title, filename,
        // gross, and not in the order of this condition.
        entry.insert(QStringLiteral("hidden"), id != u"title" && id != u"gross" && id != u"paid" && id != u"filename");
        // toMap() returned a copy, so without this assignment the hidden flag would be lost.
        column = entry;
    }
    // The true asks for signed amounts: the documents are expenses, so a gross of 1190.5 is read
    // back below as -1,190.50.
    const ExportRows rows(columns, true);
    const CsvExport csv(rows);
    EXPECT_EQ(rows.localizedHeaders(), (QStringList{QStringLiteral("Paid"), QStringLiteral("Title"),
                                                    QStringLiteral("Export File Name"), QStringLiteral("Amount")}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tabrino.csv"));
    ASSERT_TRUE(csv.exportCSVForPositions(documents, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The three leading bytes are the UTF-8 byte order mark; it stands before the opening quote of
    // the first header.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Paid\";\"Title\";\"Export File Name\";\"Amount\"\n"));

    // The header bytes are checked before this point, so that part runs even where Python is
    // missing.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess reader;
    // The utf-8-sig codec drops the byte order mark, which plain utf-8 would leave glued to the
    // first header.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import csv,sys,json\n"
                                         "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig'),delimiter=';'))\n"
                                         "print(json.dumps(rows))"),
                          path});
    ASSERT_TRUE(reader.waitForFinished(testsupport::kWaitLimitMs));
    const QByteArray readBack = reader.readAllStandardOutput().trimmed();
    // The title that begins with an equals sign comes back with its apostrophe while the file
    // names stay bare, and the semicolon in the first title has not split its field.
    EXPECT_EQ(
        readBack,
        QByteArray(
            R"([["Paid", "Title", "Export File Name", "Amount"], ["", "Rent; March", "=Rent.pdf", "-1,190.50"], ["", "'=cmd|' /C calc'!A0", "=Rent.pdf", "-1,190.50"], ["", "Quote \"x\"", "=Rent.pdf", "-1,190.50"]])"))
        << reader.readAllStandardError().toStdString();
}

} // namespace
