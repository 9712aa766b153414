/*
 * Writes receipts to an .xlsx file in a temporary folder and checks the cells found in that file.
 * The receipts and the choice of visible columns go through ExportRows into SpreadsheetExport; a
 * Python script then reads the workbook back as JSON, so the exporter is not checked by its own
 * code. The visible columns decide the cell letters the tests expect, and the order of the
 * documents decides the rows, starting at row 2 below the titles. Where python3 is not found, the
 * tests are skipped once the export itself has succeeded.
 */
#include "export/SpreadsheetExport.h"
#include "export/ExportColumns.h"

#include "model/CategorySchema.h"
#include "model/ModelFixture.h"

#include "support/MainLoop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

// The cells of every sheet of a workbook, read by a second reader (Python's zipfile and XML).
QJsonObject readWorkbook(const QString& path)
{
    // Without python3 the result is an empty object, which the tests take as the sign to skip.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    // The kind of a cell shows in its JSON type: a formula is a string such as "=SUM($B$2:$B$6) ->
    // 52.5" with its stored result, a shared string is an object with "text", a number is a plain
    // number. A cell with neither formula nor value is left out, so contains() tells whether a
    // cell is filled. The script expects the sheets' files to be numbered in the order of the
    // workbook's list.
    const char* script = R"PY(
import json, sys, zipfile, xml.etree.ElementTree as ET
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
rel = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
z = zipfile.ZipFile(sys.argv[1])
strings = []
if "xl/sharedStrings.xml" in z.namelist():
    for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", ns):
        strings.append("".join(t.text or "" for t in si.iter("{%s}t" % ns["m"])))
book = ET.fromstring(z.read("xl/workbook.xml"))
result = {"sheets": []}
for i, sheet in enumerate(book.find("m:sheets", ns)):
    cells = {}
    data = ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % (i + 1)))
    for c in data.iter("{%s}c" % ns["m"]):
        f = c.find("m:f", ns); v = c.find("m:v", ns)
        if f is not None: cells[c.get("r")] = "=" + f.text + " -> " + (v.text if v is not None else "none")
        elif c.get("t") == "s": cells[c.get("r")] = {"text": strings[int(v.text)]}
        elif v is not None: cells[c.get("r")] = float(v.text)
    result["sheets"].append({"name": sheet.get("name"), "cells": cells})
print(json.dumps(result))
)PY";
    QProcess process;
    // The path is passed as an argument of its own and reaches the script as sys.argv[1], so it
    // needs no quoting.
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    process.waitForFinished(testsupport::kWaitLimitMs);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

class SpreadsheetExportTest : public modeltest::ModelTest
{
protected:
    // Sets only the gross amount, in euros; the amount column still shows a value for such a
    // receipt when the workspace's currency is EUR. A test that needs another currency overwrites
    // currencyCode afterwards. The category is stored by its uid, and without one the field is not
    // set.
    DocumentSchema* receipt(const char* title, const char* gross, CategorySchema* category = nullptr)
    {
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("title"), QString::fromUtf8(title));
        d->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec(gross)));
        if (category)
            d->setValue(QStringLiteral("category"), category->uid());
        return d;
    }
    // Title (text) and amount (summed) only.
    static ExportRows rows()
    {
        // The columns that are not wanted stay in the list and are only marked hidden. The visible
        // ones close up, so title is column A and amount column B.
        QVariantList columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
        for (QVariant& column : columns) {
            QVariantMap entry = column.toMap();
            const QString id = entry.value(QStringLiteral("id")).toString();
            entry.insert(QStringLiteral("hidden"), id != u"title" && id != u"amount");
            // toMap() returns a copy, so the changed entry has to be put back into the list.
            column = entry;
        }
        return ExportRows(columns, false);
    }
};

TEST_F(SpreadsheetExportTest, OneSheetWithTextCellsNumbersAndTheSumBelowTheRows)
{
    workspace->setDefaultCurrency(QStringLiteral("EUR"));
    QList<DocumentSchema*> documents;
    // Receipt i is in row i + 1, as row 1 holds the column titles: the text that looks like a
    // formula is expected in A4 and the sum of the five amounts, 5 x 10.5 = 52.5, in row 7.
    for (int i = 1; i <= 5; ++i)
        documents << receipt(i == 3 ? "=1+1" : "Rent", "10.5");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tabrino.xlsx"));
    ASSERT_TRUE(SpreadsheetExport(rows()).exportXLSForPositions(documents, path, SpreadsheetExport::GroupBy::None));
    const QJsonObject book = readWorkbook(path);
    if (book.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QJsonArray sheets = book[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject cells = sheets[0].toObject()[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("A1")].toObject()[QStringLiteral("text")].toString(), QStringLiteral("Title"));
    EXPECT_EQ(cells[QStringLiteral("A4")].toObject()[QStringLiteral("text")].toString(), QStringLiteral("=1+1"))
        << "a text that looks like a formula is a text cell";
    EXPECT_EQ(cells[QStringLiteral("B2")].toDouble(), 10.5);
    // The sum's result is stored with it, for readers that do not calculate.
    EXPECT_EQ(cells[QStringLiteral("B7")].toString(), QStringLiteral("=SUM($B$2:$B$6) -> 52.5"));
    // The sum's row has no label in the title column.
    EXPECT_FALSE(cells.contains(QStringLiteral("A7")));
}

// A cell holds at most 32,767 characters: a longer text is cut there, between two characters, and
// marked as cut; it is never left out, and the rest of the row stays.
TEST_F(SpreadsheetExportTest, ATextLongerThanACellHoldsIsCutWithAMark)
{
    workspace->setDefaultCurrency(QStringLiteral("EUR"));
    // Lengths count UTF-16 units, as QString does. The first two texts have 40000 units, but the
    // second takes two bytes per letter in UTF-8; the third has 20000 characters of two units
    // each, so it also has 40000. The last has exactly the 32767 that fit and must not be cut.
    const QString texts[] = {QString(40000, u'n'), QString(40000, QChar(0xE4)),
                             QStringLiteral("\U0001F600").repeated(20000), QString(32767, u'k')};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(1).toStdString());
        // The title is set again below because receipt() takes a C string and the texts are
        // QStrings.
        DocumentSchema* d = receipt("", "7");
        d->setValue(QStringLiteral("title"), text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tabrino.xlsx"));
        // Passing the export is part of the check: a text that is too long must not make it fail.
        ASSERT_TRUE(SpreadsheetExport(rows()).exportXLSForPositions({d}, path, SpreadsheetExport::GroupBy::None));
        const QJsonObject book = readWorkbook(path);
        if (book.isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        const QJsonObject cells =
            book[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toObject();
        const QString cell = cells[QStringLiteral("A2")].toObject()[QStringLiteral("text")].toString();
        EXPECT_LE(cell.size(), 32767);
        if (text.size() <= 32767) {
            EXPECT_EQ(cell, text) << "a text that fits stays whole";
        } else {
            // The lower limit leaves room for a cut that ends a little early. The mark takes 4
            // units, leaving 32763 for the text; as that is odd, at most 32762 units of two-unit
            // characters fit.
            EXPECT_GT(cell.size(), 32700);
            EXPECT_TRUE(cell.endsWith(QStringLiteral(" [\u2026]")));
            // Without the 4 units of the mark, the cell must be the text's own beginning. Half of
            // a two-unit character cannot be written as UTF-8, so a cut through one would not come
            // back equal.
            EXPECT_TRUE(text.startsWith(cell.chopped(4))) << "cut between two characters";
        }
        // The amount beside the long text is still in its cell.
        EXPECT_EQ(cells[QStringLiteral("B2")].toDouble(), 7.0);
    }
}

TEST_F(SpreadsheetExportTest, GroupedByCategoryTheUnassignedComeFirstThenTheCategoriesByTitle)
{
    workspace->setDefaultCurrency(QStringLiteral("EUR"));
    // Made in the reverse of the expected order, so that sheets in order of creation would fail.
    // The slash and the brackets are not allowed in a sheet's name, and each is expected as a
    // hyphen: "Alpha/[Office]" becomes "Alpha--Office-".
    CategorySchema* beta = newRecord<CategorySchema>(QStringLiteral("beta"));
    CategorySchema* alpha = newRecord<CategorySchema>(QStringLiteral("Alpha/[Office]"));
    // The uid belongs to no category. Such a receipt has to land on the sheet of the unassigned
    // and not get one of its own or vanish.
    DocumentSchema* dangling = receipt("gone", "1");
    dangling->setValue(QStringLiteral("category"), QStringLiteral("no-such-category"));
    // The categories are mixed, so each sheet has to gather its receipts from different places in
    // the list.
    const QList<DocumentSchema*> documents{receipt("b1", "1", beta), receipt("none", "2"), receipt("a1", "3", alpha),
                                           dangling, receipt("b2", "4", beta)};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tabrino.xlsx"));
    ASSERT_TRUE(SpreadsheetExport(rows()).exportXLSForPositions(documents, path, SpreadsheetExport::GroupBy::Category));
    const QJsonObject book = readWorkbook(path);
    if (book.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The names are compared as a whole list, which checks the number of sheets and their order
    // together.
    QStringList names;
    for (const QJsonValue& sheet : book[QStringLiteral("sheets")].toArray())
        names << sheet.toObject()[QStringLiteral("name")].toString();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Unassigned"), QStringLiteral("Alpha--Office-"), QStringLiteral("beta")}));
    // Sheet 2, counted from 0, is beta. Its receipts b1 and b2 keep their order in rows 2 and 3
    // although others stood between them, and the sum's range covers this sheet's rows only: 1 + 4
    // = 5.
    const QJsonObject betaCells =
        book[QStringLiteral("sheets")].toArray()[2].toObject()[QStringLiteral("cells")].toObject();
    EXPECT_EQ(betaCells[QStringLiteral("A3")].toObject()[QStringLiteral("text")].toString(), QStringLiteral("b2"));
    EXPECT_EQ(betaCells[QStringLiteral("B4")].toString(), QStringLiteral("=SUM($B$2:$B$3) -> 5"));
}

// Amounts of several currencies have no one sum: the columns in each document's currency are summed
// per currency, the library's currency across all; what those sums leave out is said below them.
TEST_F(SpreadsheetExportTest, AmountsAreSummedPerCurrencyAndTheLeftOutAreCounted)
{
    workspace->setDefaultCurrency(QStringLiteral("EUR"));
    // Has neither an amount in euros nor a rate, so its cell in the amount column stays empty and
    // it is the one the last row speaks of.
    DocumentSchema* kronor = receipt("Furniture", "2416.16");
    kronor->setValue(QStringLiteral("currencyCode"), QStringLiteral("SEK"));
    DocumentSchema* francs = receipt("Hotel", "-50");
    francs->setValue(QStringLiteral("currencyCode"), QStringLiteral("CHF"));
    // Amount and rate agree: -50 x 1.067 = -53.35. The negative value also checks that the sums
    // keep the sign.
    francs->setValue(QStringLiteral("amount"), QVariant::fromValue(dec("-53.35")));
    francs->setValue(QStringLiteral("exchangeRate"), QVariant::fromValue(dec("1.067")));
    // The order fixes the rows: Rent 2, Furniture 3, Tea 4, Hotel 5.
    const QList<DocumentSchema*> documents{receipt("Rent", "10.005"), kronor, receipt("Tea", "2.50"), francs};
    // Title, currency, gross (own currency) and amount (the library's).
    QVariantList columns = ExportColumns::catalogue(QStringLiteral("EUR"), {});
    // Shows two summed columns side by side, one in each document's own currency and one in the
    // library's, since they are summed by different rules.
    for (QVariant& column : columns) {
        QVariantMap entry = column.toMap();
        const QString id = entry.value(QStringLiteral("id")).toString();
        entry.insert(QStringLiteral("hidden"),
                     id != u"title" && id != u"currency" && id != u"gross" && id != u"amount");
        column = entry;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tabrino.xlsx"));
    ASSERT_TRUE(SpreadsheetExport(ExportRows(columns, false))
                    .exportXLSForPositions(documents, path, SpreadsheetExport::GroupBy::None));
    const QJsonObject book = readWorkbook(path);
    if (book.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QJsonObject cells =
        book[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toObject();
    // Gives an empty string for a cell that is missing or is not text, so comparing it with a text
    // fails instead of crashing.
    const auto text = [&](const char* cell) {
        return cells[QString::fromLatin1(cell)].toObject()[QStringLiteral("text")].toString();
    };
    // Columns A title, B currency, C amount (gross), D amount in EUR; rows 2 to 5 the documents.
    EXPECT_EQ(cells[QStringLiteral("C2")].toDouble(), 10.01) << "rounded as shown";
    EXPECT_FALSE(cells.contains(QStringLiteral("C6"))) << "no sum of kronor, francs and euros";
    // The sum is taken from the rounded values: 10.01 + 2.50 - 53.35 = -40.84. With 10.005 it
    // would be -40.845. The range still includes the empty D3.
    EXPECT_EQ(cells[QStringLiteral("D6")].toString(), QStringLiteral("=SUM($D$2:$D$5) -> -40.84"));
    EXPECT_FALSE(cells.contains(QStringLiteral("D3"))) << "no amount in EUR without a rate";
    // One row per currency, in code order, named in the first column that is not summed per currency.
    EXPECT_EQ(text("A7"), QStringLiteral("CHF"));
    // SUMIF picks the rows by the code in column B, so the currency column has to be visible for
    // this formula. For CHF only row 5 matches.
    EXPECT_EQ(cells[QStringLiteral("C7")].toString(), QStringLiteral("=SUMIF($B$2:$B$5,\"CHF\",$C$2:$C$5) -> -50"));
    EXPECT_EQ(text("A8"), QStringLiteral("EUR"));
    // Rows 2 and 4 match: 10.01 + 2.50 = 12.51.
    EXPECT_EQ(cells[QStringLiteral("C8")].toString(), QStringLiteral("=SUMIF($B$2:$B$5,\"EUR\",$C$2:$C$5) -> 12.51"));
    EXPECT_EQ(text("A9"), QStringLiteral("SEK"));
    EXPECT_EQ(cells[QStringLiteral("C9")].toString(), QStringLiteral("=SUMIF($B$2:$B$5,\"SEK\",$C$2:$C$5) -> 2416.16"));
    // The expected text is the key itself: it contains no %@, so the replacement leaves it as it
    // is. The row follows directly after the three currencies in rows 7 to 9.
    EXPECT_EQ(text("A10"), QStringLiteral("export.sum.withoutRate").replace(QStringLiteral("%@"), QStringLiteral("1")));

    // One currency: the plain sum, no rows per currency, nothing left out.
    const QString euros = dir.filePath(QStringLiteral("Euros.xlsx"));
    // Rent and Tea, both in euros, with the same columns as before: what differs now comes from
    // the documents alone.
    ASSERT_TRUE(SpreadsheetExport(ExportRows(columns, false))
                    .exportXLSForPositions({documents[0], documents[2]}, euros, SpreadsheetExport::GroupBy::None));
    const QJsonObject one =
        readWorkbook(euros)[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("cells")].toObject();
    EXPECT_EQ(one[QStringLiteral("C4")].toString(), QStringLiteral("=SUM($C$2:$C$3) -> 12.51"));
    // Row 4 is the last one, with no text about amounts left out.
    EXPECT_FALSE(one.contains(QStringLiteral("A5")));
}

} // namespace
