// A report of 200 documents of a real library saved as PDF: the file holds every document's row
// and the library's sums, is a sound PDF, and with the documents' PDFs attached holds their pages
// after the table's.
#include "ReportFixture.h"

#include "export/QYReportController.h"
#include "export/ReportLayout.h"
#include "export/token/TemplateStorage.h"

#include "print/YQPrintDocument.h"

#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "foundation/QYAmountTransformer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace reporttest;

namespace {

// Ends with a slash because SetUp() appends bare file names to it. The source folder comes in as a
// string literal at compile time, so the test can run from any working folder.
const QString kSamples = QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/");

// Blocks until the program ends and returns its standard output alone; what it writes to standard
// error is not in the result. A timeout is recorded as a failure without stopping the caller,
// which goes on with whatever output there is.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(testsupport::kWaitLimitMs)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Output that is no number counts as 0 pages, so a qpdf that could not read the file shows up as a
// wrong count in the caller's comparison.
int pageCount(const QString& pdf)
{
    return run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf}).trimmed().toInt();
}

class ReportEndToEndTest : public ReportFixture
{
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Checked before the library is filled. A fatal failure in SetUp() also keeps the test's
        // body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            GTEST_FAIL() << "pdftotext and qpdf are needed (scripts/setup installs them)";
        // Sorted by name, so that each run attaches the same files; five are needed because the
        // loop picks them with i % 5.
        const QStringList samples = QDir(kSamples).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        ASSERT_GE(samples.size(), 5);
        for (int i = 0; i < 200; ++i) {
            const QString sample = kSamples + samples[i % 5];
            // The cents are padded to two digits: i = 7 gives 17.07, where an unpadded 7 would
            // give 17.7. i = 123 gives 133.23.
            const Decimal gross =
                Decimal::fromString(QStringLiteral("%1.%2").arg(10 + i).arg(i % 100, 2, 10, QLatin1Char('0')));
            const Decimal tax = Decimal::fromString(QStringLiteral("%1.00").arg(i % 7));
            const bool credit = i % 4 == 0;
            addReceipt({QStringLiteral("Invoice-%1").arg(i, 3, 10, QLatin1Char('0')), gross, tax, credit},
                       readFile(sample));
            // Keeps the signed sum apart from the library's own arithmetic: i = 0 is income and
            // adds 10.00, i = 1 is an expense and takes off 11.01, which leaves -1.01.
            expectedAmount += credit ? gross : Decimal() - gross;
            // Counted once per receipt, not once per sample, since each of the five files is
            // attached to 40 receipts.
            documentPages += pageCount(sample);
        }
        save();
        sheet.setLibrary(library);
        LocalSchema* local = library->settingsLocal();
        local->setValue(QStringLiteral("lReportSum"), true);
        // Signed rows, and so a signed sum row: income less expenses.
        local->setValue(QStringLiteral("lReportSign"), true);
        local->setValue(QStringLiteral("lReportTitle"), QStringLiteral("Year end"));
        sheet.setLibrary(library); // reads the choices again
        sheet.didChangeColConfig(withVisible(
            sheet.settings().columns, {QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("taxNorm"),
                                       QStringLiteral("netNorm"), QStringLiteral("amount")}));
    }

    // Pumps the event loop until the save reports back, for four minutes at most. The path is
    // returned even after a failure, so later checks on the file fail as well.
    QString saveReport(const QString& name)
    {
        const QString path = out.filePath(name);
        bool finished = false;
        bool written = false;
        // Two flags, so that a save that reports failure can be told from one that does not report
        // at all.
        sheet.doPDFToURL(path, [&](bool ok) {
            finished = true;
            written = ok;
        });
        EXPECT_TRUE(testsupport::pumpUntil([&] { return finished; }, 240000));
        EXPECT_TRUE(written);
        return path;
    }

    // Exit code 0 is demanded, and qpdf uses other codes for warnings too, so a file it can merely
    // repair does not pass.
    void expectSoundPdf(const QString& path)
    {
        int exitCode = -1;
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &exitCode);
        EXPECT_EQ(exitCode, 0) << check.toStdString();
    }

    QYReportController sheet;
    QTemporaryDir out;
    Decimal expectedAmount;
    int documentPages = 0;
};

} // namespace

// Saves the same documents three times from one sheet: the table alone, with the PDFs, then with
// formatted pages. The page count of the first file is the base for the counts expected of the
// other two.
TEST_F(ReportEndToEndTest, TheSavedReportShowsEveryDocumentAndTheLibrarysSums)
{
    sheet.setRepresentedObject(documents);
    const QString path = saveReport(QStringLiteral("report.pdf"));
    expectSoundPdf(path);
    // With -layout the cells of a row stay on one line of text; the final dash sends the text to
    // standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Invoice-%1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(text.contains(QStringLiteral("Year end")));
    const int pages = pageCount(path);
    EXPECT_GE(pages, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(pages)));
    // The sums as the library computes them, and as the test's own arithmetic has them.
    EXPECT_EQ(ReportLayout::sums(documents).amount.toString(), expectedAmount.toString());
    // Formatted by the transformer, so that the search in the text does not depend on how an
    // amount is written.
    const QString amount =
        ValueTransformer::transformedValue<QYAmountTransformer>(QVariant::fromValue(expectedAmount)).toString();
    // pdftotext ends each page with a form feed. Skipping empty parts drops the piece after the
    // final one, so last() is the last page's text.
    const QStringList lastLines = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).last().split(QLatin1Char('\n'));
    bool found = false;
    for (const QString& line : lastLines)
        found = found || line.contains(amount);
    EXPECT_TRUE(found) << "the sum " << amount.toStdString() << " on the last page";
    ASSERT_EQ(sheet.printDocument()->pages().size(), pages);

    // With the documents' PDFs: the report's pages, then every document's.
    sheet.setAttach(true);
    const QString joined = saveReport(QStringLiteral("joined.pdf"));
    expectSoundPdf(joined);
    EXPECT_EQ(pageCount(joined), pages + documentPages);
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("papyrant-report-*")}).isEmpty()) << "no temporary file left";

    // As formatted pages: the PDF export's sheets of the same pages, each with its corner texts.
    library->settingsShare()->setValue(QStringLiteral("sTemplatePDFBottomRight"),
                                       zqTabrinoDataSerialize(TokenTemplate{QStringLiteral("Sheetmark")}));
    save();
    // Attaching is still switched on from the step before; this changes only the form in which the
    // documents' pages are added.
    sheet.setAttachFormatted(true);
    const QString formatted = saveReport(QStringLiteral("formatted.pdf"));
    expectSoundPdf(formatted);
    EXPECT_EQ(pageCount(formatted), pages + documentPages);
    const QString sheets = run(QStringLiteral("pdftotext"), {formatted, QStringLiteral("-")});
    EXPECT_EQ(sheets.count(QStringLiteral("Sheetmark")), documentPages) << "one corner text on every sheet";
    EXPECT_FALSE(run(QStringLiteral("pdftotext"), {joined, QStringLiteral("-")}).contains(QStringLiteral("Sheetmark")));
    EXPECT_TRUE(QDir::temp().entryList({QStringLiteral("papyrant-report-*")}).isEmpty()) << "no temporary file left";
}
