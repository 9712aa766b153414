// Every figure that leaves the program equals the documents it comes from: a library with documents
// in three currencies (some with an exchange rate, some without), credit notes, 0 %, 7 % and 19 %
// lines, a rate the library no longer lists and long, odd names, exported as CSV, spreadsheet,
// joined and formatted PDF and DATEV archive, reported, and summed as the dashboard sums them. The
// files are read back by other programs (LibreOffice, pdftotext, Python's XML parser) in
// check_figures.py, which computes each figure from the documents' own stored values.
//
// Left to the tests of their own changes, and not checked here: the export file names of long
// titles, the corner texts of formatted sheets, the formula guard of the CSV, the naming of the
// documents an export leaves out and the reports of failing writers.
#include "ReportFixture.h"

#include "export/ExportColumns.h"
#include "export/ExportWriter.h"
#include "export/QYReportController.h"

#include "window/DashboardSnapshot.h"
#include "window/DashboardSummary.h"

#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/JsonWriter.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unicode/locid.h>

using namespace reporttest;

namespace {

// One document of the library, as the test makes it and as the checker computes its figures.
struct Made
{
    // A null title makes makeLibrary() take longTitle(), and a null contact makes it take
    // oddContact(). Both strings are put together at run time and so cannot stand here as
    // literals.
    const char* title;
    const char* reference;     // the library's reference number (`name`)
    // Empty when there is none, but not null: makeLibrary() reads the first character to decide
    // whether to set the value.
    const char* invoiceNumber; // the sender's (`reference`)
    const char* currency;
    // Independent of the sign of `gross`. A credit note received has false and a negative amount,
    // as with -119.00, while sales have true and a positive one.
    bool credit;
    // Figures are kept as text so that they reach Decimal digit by digit. As a double, 10.005
    // would not be exactly the half that the rounding row needs.
    const char* gross;
    // Empty means that the document has no tax entry at all, which differs from the entry of rate
    // 0 and tax 0 that "Stamps" has.
    QList<std::pair<const char*, const char*>> taxes; // rate key -> tax
    // Set together with `rate` or not at all, because makeLibrary() tests this one alone before it
    // reads both. The rows hold gross times rate: -50.00 at 1.05 gives -52.50, and 1000.00 at
    // 0.087 gives 87.00.
    const char* amount;                               // converted into euros, with `rate`
    const char* rate;
    const char* contact;
    // Stands last and has a default, so that the other rows can simply leave it out.
    bool plain = false; // a document without amounts
};

// Puts characters that matter to a CSV file and to a path (semicolon, quotes, comma, slash) before
// 150 times U+00E4. That tail alone takes 300 bytes in UTF-8, two for each character.
QString longTitle()
{
    return QStringLiteral("Tram ticket kill test; \"quoted\" / slash, ") + QString(150, QChar(0xE4));
}

// Holds the control character U+0001, which XML 1.0 does not allow even when escaped, so a writer
// that passes it on makes a spreadsheet no XML parser accepts. The 60 letters at the end form one
// word without a place to break the line.
QString oddContact()
{
    return QStringLiteral("Verkehrsbetriebe\u0001 Z\u00FCrich \u00C4 ") + QString(60, QLatin1Char('x'));
}

// A one-page PDF whose text layer holds `marker`.
QByteArray pdfWith(const QString& marker)
{
    // The painter and the writer finish the PDF when they are destroyed at the end of the inner
    // block. Without that block `bytes` would be returned while the file still lacks its end.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A5));
        // At 72 dots per inch one device unit is one point, so the font size and the position
        // below are in points of the A5 page.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        painter.setFont(font);
        painter.drawText(QPointF(40, 60), marker);
    }
    return bytes;
}

// Returns what the program printed, or a sentence saying that it did not end. `exitCode` is -1
// after a crash and stays untouched when the wait fails, which also happens if the program cannot
// be started, so the caller must set it to a failing value beforehand.
QString run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    // Error output, such as a Python traceback, lands in the same text and so in the message of
    // the failed test.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // 15 minutes instead of the 30 seconds QProcess waits by default.
    if (!process.waitForFinished(900000))
        return QStringLiteral("%1 did not end").arg(program);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// Builds the library, saves the report and sums the dashboard for the one test below. The base
// fixture supplies the library and the list of documents, which makeLibrary() fills and the other
// helpers then read, so it has to run first.
class FiguresEndToEndTest : public ReportFixture
{
protected:
    // ICU and Qt keep separate default locales for the process. Both are set before the base
    // fixture starts, so that separators and month names do not follow the settings of the
    // machine.
    void SetUp() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ReportFixture::SetUp();
    }

    void TearDown() override
    {
        // The controller was given the library and the documents, so it has to go before the base
        // fixture's own teardown.
        sheet.reset();
        ReportFixture::TearDown();
    }

    // The order of the rows counts: the index of a row becomes its marker, its day in March and
    // the name of its PDF, so a row put in the middle renumbers those after it. Gross includes the
    // tax: 119.00 at 19 % holds 19.00, and 2416.16 at 25 % holds 483.23. The row with 10.005 shows
    // the rounding, as it must become 10.01 and not 10.00. Two rows share the reference R-7, so a
    // reference does not identify a document.
    QList<Made> made() const
    {
        return {
            {"Office chair",
             "R-2024-001",
             "",
             "EUR",
             false,
             "119.00",
             {{"19", "19.00"}},
             nullptr,
             nullptr,
             "M\u00F6bel & S\u00F6hne GmbH"},
            // 7 % is no longer one of the library's rates.
            {"Books sold",
             "R-2024-002",
             "INV-77",
             "EUR",
             true,
             "1070.00",
             {{"7", "70.00"}},
             nullptr,
             nullptr,
             "Buchladen"},
            {"Stamps", "R-2024-003", "", "EUR", false, "8.50", {{"0", "0"}}, nullptr, nullptr, "Post"},
            // A credit note in francs, converted.
            {"Refund hotel",
             "R-2024-004",
             "",
             "CHF",
             false,
             "-50.00",
             {{"7.7", "-3.57"}},
             "-52.50",
             "1.05",
             "Hotel Alpina"},
            // Kronor and francs without an exchange rate: in no sum in euros.
            {"Furniture", "R-2024-005", "", "SEK", false, "2416.16", {{"25", "483.23"}}, nullptr, nullptr, "IKEA"},
            {"Consulting Z\u00FCrich", "R-2024-006", "", "CHF", true, "300.00", {}, nullptr, nullptr, "Kunde AG"},
            {"Licence", "R-2024-007", "", "SEK", true, "1000.00", {}, "87.00", "0.087", "Kund AB"},
            // Halves are rounded away from zero, and a sum is the sum of the rounded rows.
            {"Rounding", "R-2024-008", "", "EUR", false, "10.005", {{"19", "1.597"}}, nullptr, nullptr, "Kiosk"},
            {nullptr, "R-7", "", "EUR", false, "2.90", {{"7", "0.19"}}, nullptr, nullptr, nullptr},
            {"Second R-7", "R-7", "", "EUR", false, "12.00", {{"19", "1.92"}}, nullptr, nullptr, "Kiosk"},
            {"Contract", "R-2024-011", "", "EUR", false, "40.00", {}, nullptr, nullptr, "Vermieter", true},
            {"Credit note received",
             "R-2024-012",
             "",
             "EUR",
             false,
             "-119.00",
             {{"19", "-19.00"}},
             nullptr,
             nullptr,
             "M\u00F6bel & S\u00F6hne GmbH"},
        };
    }

    // The library: its rates 7 and 19 with 7 then taken off, and the documents, each with a PDF.
    QVariantList makeLibrary()
    {
        // The save in between stores both rates, so that taking 7 off changes settings already
        // stored. Documents with 7 % are made only afterwards, when the list no longer has that
        // rate.
        SettingsSchema* settings = library->settingsShare();
        settings->setZqTaxRates({{QStringLiteral("7"), TaxRate{7}}, {QStringLiteral("19"), TaxRate{19}}});
        save();
        settings->setZqTaxRates({{QStringLiteral("19"), TaxRate{19}}});
        QVariantList expected;
        int n = 0;
        for (const Made& m : made()) {
            const QString title = m.title ? QString::fromUtf8(m.title) : longTitle();
            const QString contact = m.contact ? QString::fromUtf8(m.contact) : oddContact();
            // Padded to two digits, as in DOCMARK-03, so that no marker is the beginning of
            // another, as DOCMARK-1 would be of DOCMARK-10.
            const QString marker = QStringLiteral("DOCMARK-%1").arg(n, 2, 10, QLatin1Char('0'));
            DocumentSchema* d = DocumentSchema::zqMakeDocumentSchema(moc());
            d->setValue(QStringLiteral("title"), title);
            d->setValue(QStringLiteral("name"), QString::fromLatin1(m.reference));
            // Without a number the value stays unset instead of being stored as an empty text.
            if (*m.invoiceNumber)
                d->setValue(QStringLiteral("reference"), QString::fromLatin1(m.invoiceNumber));
            // The first row falls on 1 March and each later one a day after, so the dates differ
            // and follow the order of the rows. More than 31 rows would leave the month.
            d->setValue(QStringLiteral("date"), day(2024, 3, 1 + n));
            d->setValue(QStringLiteral("currencyCode"), QString::fromLatin1(m.currency));
            d->setValue(QStringLiteral("credit"), m.credit);
            d->setValue(QStringLiteral("gross"),
                        QVariant::fromValue(Decimal::fromString(QString::fromLatin1(m.gross))));
            QMap<QString, Decimal> details;
            for (const auto& [rate, tax] : m.taxes)
                details.insert(QString::fromLatin1(rate), Decimal::fromString(QString::fromLatin1(tax)));
            // Without entries both the details and the total stay unset, so "no tax" is not turned
            // into a tax of zero.
            if (!details.isEmpty()) {
                d->setZqTaxDetailsObject(details);
                Decimal sum;
                for (const Decimal& tax : std::as_const(details))
                    sum += tax;
                // The stored total as the import leaves it, unrounded.
                d->setValue(QStringLiteral("tax"), QVariant::fromValue(sum));
            }
            if (m.amount) {
                d->setValue(QStringLiteral("amount"),
                            QVariant::fromValue(Decimal::fromString(QString::fromLatin1(m.amount))));
                d->setValue(QStringLiteral("exchangeRate"),
                            QVariant::fromValue(Decimal::fromString(QString::fromLatin1(m.rate))));
            }
            // The document refers to its contact by uid, so the contact is looked up or made under
            // its title first.
            d->setValue(QStringLiteral("contact"), d->assignByTitle(QStringLiteral("ContactSchema"), contact)->uid());
            d->setValue(QStringLiteral("busy"), false);
            if (m.plain)
                d->setZqIsDocument(true);
            EXPECT_TRUE(d->zqAssetSetSyncWithData(pdfWith(marker), QStringLiteral("doc%1.pdf").arg(n)));
            documents << d;
            // Taxes go to the checker as text, like the other figures, because a JSON number may
            // be read back as a binary double.
            QVariantMap taxes;
            for (auto it = details.cbegin(); it != details.cend(); ++it)
                taxes.insert(it.key(), it.value().toString());
            // Read back from the document rather than taken from the sum above, so the checker
            // works with the stored value. It becomes null in the JSON when the document has none.
            const QVariant tax = d->value(QStringLiteral("tax"));
            expected << QVariantMap{
                {QStringLiteral("title"), title},
                {QStringLiteral("reference"), QString::fromLatin1(m.reference)},
                {QStringLiteral("invoiceNumber"), QString::fromLatin1(m.invoiceNumber)},
                {QStringLiteral("uid"), d->uid()},
                {QStringLiteral("currency"), QString::fromLatin1(m.currency)},
                {QStringLiteral("credit"), m.credit},
                {QStringLiteral("plain"), m.plain},
                {QStringLiteral("gross"), QString::fromLatin1(m.gross)},
                {QStringLiteral("tax"), tax.isValid() ? tax.value<Decimal>().toString() : QVariant()},
                {QStringLiteral("taxes"), taxes},
                {QStringLiteral("amount"), m.amount ? QVariant(QString::fromLatin1(m.amount)) : QVariant()},
                {QStringLiteral("rate"), m.rate ? QVariant(QString::fromLatin1(m.rate)) : QVariant()},
                {QStringLiteral("contact"), contact},
                {QStringLiteral("marker"), marker},
            };
            ++n;
        }
        // One save for all documents, after the last has its values and its PDF and before
        // anything is exported.
        save();
        return expected;
    }

    // Works on copies of the entries and keeps their order, so the given list stays as it is.
    // Columns hidden by default would otherwise be missing from the files and their figures
    // unchecked.
    static QVariantList everyColumnShown(const QVariantList& columns)
    {
        QVariantList shown;
        for (const QVariant& column : columns) {
            QVariantMap entry = column.toMap();
            entry.insert(QStringLiteral("hidden"), false);
            shown << entry;
        }
        return shown;
    }

    // The dashboard's summary of every listed document, with its gross and its net sums.
    QVariantMap dashboard(bool showNet)
    {
        QStringList uids;
        for (const DocumentSchema* d : std::as_const(documents))
            uids << d->uid();
        const auto snapshot = DashboardSnapshot::read(*library->moc(), uids, false, library->currency(), {});
        // EXPECT and not ASSERT, as ASSERT returns without a value and so does not compile in a
        // function that returns one. The code below therefore copes with a missing snapshot or
        // summary and ends with an empty map.
        EXPECT_TRUE(snapshot);
        DashboardSummary::Settings settings;
        settings.showNet = showNet;
        settings.currency = library->currency();
        settings.locale = QStringLiteral("en_US");
        settings.monthNames = DashboardSummary::localizedMonthNames();
        const auto summary = snapshot ? DashboardSummary(settings, snapshot->tags)
                                            .calculateValuesWithTitle(QStringLiteral("All"), snapshot->receipts)
                                      : std::nullopt;
        EXPECT_TRUE(summary);
        return summary.value_or(QVariantMap());
    }

    QString saveReport(const QString& path)
    {
        // Kept in the fixture, so the controller lives on after this function returns. The local
        // settings are written before it gets the library.
        sheet = std::make_unique<QYReportController>();
        LocalSchema* local = library->settingsLocal();
        local->setValue(QStringLiteral("lReportSum"), true);
        local->setValue(QStringLiteral("lReportSign"), false);
        local->setValue(QStringLiteral("lReportTitle"), QStringLiteral("Figures"));
        // The library and the documents come first, because the column change below starts from
        // the controller's own settings. Of the tax columns named there only 19 is still a rate of
        // the library; 7, 7.7 and 25 occur in documents alone.
        sheet->setLibrary(library);
        sheet->setRepresentedObject(documents);
        // Every column that holds figures, and the texts beside them.
        sheet->didChangeColConfig(withVisible(
            sheet->settings().columns,
            {QStringLiteral("reference"), QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("provider"),
             QStringLiteral("category"), QStringLiteral("tags"), QStringLiteral("note"), QStringLiteral("currency"),
             QStringLiteral("tax"), QStringLiteral("gross"), QStringLiteral("taxNorm"), QStringLiteral("netNorm"),
             QStringLiteral("amount"), QStringLiteral("tax19"), QStringLiteral("tax7"), QStringLiteral("tax7.7"),
             QStringLiteral("tax25")}));
        // Two flags tell a report that failed from one whose callback never came.
        bool finished = false;
        bool written = false;
        sheet->doPDFToURL(path, [&](bool ok) {
            finished = true;
            written = ok;
        });
        EXPECT_TRUE(testsupport::pumpUntil([&] { return finished; }, 240000));
        EXPECT_TRUE(written);
        return path;
    }

    std::unique_ptr<QYReportController> sheet;
    QTemporaryDir out;
};

} // namespace

// Makes the library, writes two exports and the report, then hands their paths, the expected
// values and both dashboard sums to the checker in one JSON file. The comparison itself happens in
// Python; here only its exit code counts.
TEST_F(FiguresEndToEndTest, EveryFigureThatLeavesTheProgramEqualsTheDocuments)
{
    // Checked before the library is built, so that a machine without the tools skips the test at
    // once instead of failing late in the checker.
    for (const char* tool : {"python3", "soffice", "pdftotext", "qpdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    ASSERT_TRUE(out.isValid());
    const QVariantList expected = makeLibrary();
    // The converted amounts in made() are euros, so they would be wrong for a library in another
    // currency.
    ASSERT_EQ(library->currency(), QStringLiteral("EUR"));

    // CSV, spreadsheet, DATEV and the joined PDF, signed; then the formatted PDF.
    ExportOptions options;
    options.csv = options.xls = options.datev = options.pdf = true;
    options.pdfMode = 1;
    options.sign = true;
    options.columns =
        everyColumnShown(ExportColumns::catalogue(library->currency(), library->settingsShare()->zqTaxRatesList()));
    // Each export gets a directory of its own, as both write a Tabrino.pdf.
    const QString joined = out.filePath(QStringLiteral("joined"));
    const ExportResult first = ExportWriter(options).exportForPositions(documents, joined);
    ASSERT_EQ(first.failure, ExportResult::Failure::None);
    // A copy, so signs and columns are the same in both exports and only the kind of output
    // differs.
    ExportOptions formattedOptions = options;
    formattedOptions.csv = formattedOptions.xls = formattedOptions.datev = false;
    formattedOptions.pdfFormatted = true;
    const QString formatted = out.filePath(QStringLiteral("formatted"));
    ASSERT_EQ(ExportWriter(formattedOptions).exportForPositions(documents, formatted).failure,
              ExportResult::Failure::None);

    const QString report = saveReport(out.filePath(QStringLiteral("report.pdf")));

    // The keys are a contract with check_figures.py. The directory under "work" is only named
    // here, not made.
    const QVariantMap paths{
        {QStringLiteral("csv"), QDir(joined).filePath(QStringLiteral("Tabrino.csv"))},
        {QStringLiteral("xlsx"), QDir(joined).filePath(QStringLiteral("Tabrino.xlsx"))},
        {QStringLiteral("datev"), QDir(joined).filePath(QStringLiteral("DATEV.zip"))},
        {QStringLiteral("joined"), QDir(joined).filePath(QStringLiteral("Tabrino.pdf"))},
        {QStringLiteral("formatted"), QDir(formatted).filePath(QStringLiteral("Tabrino.pdf"))},
        {QStringLiteral("report"), report},
        {QStringLiteral("work"), out.filePath(QStringLiteral("work"))},
    };
    // The dashboard has no file to read back, so its sums travel in the JSON. The localized texts
    // go along so that the checker looks for the very words the program uses.
    const QVariantMap all{
        {QStringLiteral("currency"), library->currency()},
        {QStringLiteral("documents"), expected},
        {QStringLiteral("files"), paths},
        {QStringLiteral("dashboardGross"), dashboard(false)},
        {QStringLiteral("dashboardNet"), dashboard(true)},
        {QStringLiteral("texts"),
         QVariantMap{{QStringLiteral("withoutRate"), lc(QStringLiteral("export.sum.withoutRate"))},
                     {QStringLiteral("credit"), lc(QStringLiteral("export.doctype.credit"))},
                     {QStringLiteral("debit"), lc(QStringLiteral("export.doctype.debit"))},
                     {QStringLiteral("document"), lc(QStringLiteral("export.doctype.document"))}}},
    };
    const QString file = out.filePath(QStringLiteral("expected.json"));
    QFile json(file);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    ASSERT_GT(json.write(zqJSONString(all).toUtf8()), 0);
    // Closing flushes the file, which Python opens while this object still exists.
    json.close();
    // Starts as a failure, since run() leaves it alone when the checker does not end.
    int exitCode = -1;
    const QString output = run(QStringLiteral("python3"),
                               {QStringLiteral(PAPYRANT_SOURCE_DIR "/tests/export/check_figures.py"), file}, &exitCode);
    EXPECT_EQ(exitCode, 0) << output.toStdString();
}
