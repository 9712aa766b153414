// Printing a report through a real printing system: a scheduler of the test's own (its own
// configuration, spool, cache and logs in a temporary folder, its own port on 127.0.0.1) with a
// printer that writes PDF files; the report goes through the program's print path, and the printed
// file holds the report's text. A machine where the scheduler cannot start fails this test.
#include "ReportFixture.h"

#include "export/QYReport.h"
#include "export/QYReportController.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintPaper.h"

#include "model/LocalSchema.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

using namespace reporttest;

namespace {

// Written in mixed case; the first test looks it up in small letters to show that the case does
// not matter.
const QString kPrinter = QStringLiteral("PapyrantPDF");

// True only when every byte was taken. The count is compared in UTF-8 bytes, since text outside
// ASCII has more bytes than characters.
bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// A free port on the loopback address.
quint16 freePort()
{
    // Port 0 lets the system choose. The probe closes when the function returns, which frees the
    // port for the scheduler; the result is 0 if listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Runs one private cupsd from start() until destruction. start() goes step by step and returns at
// the first obstacle with its reason. The destructor copes with each of these partial states.
class Scheduler
{
public:
    // Empty when it runs; otherwise why it does not.
    QString start()
    {
        if (!folder.isValid())
            return QStringLiteral("no temporary folder");
        // With a folder given, the search looks in /usr/sbin alone and not in the user's PATH,
        // where system programs are often missing.
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
        if (cupsd.isEmpty())
            return QStringLiteral("cupsd is not installed (scripts/setup installs cups and printer-driver-cups-pdf)");
        if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral("the cups-pdf backend is not installed (printer-driver-cups-pdf)");
        port = freePort();
        const QDir root(folder.path());
        for (const char* name : {"spool", "cache", "state", "log", "out", "conf"})
            root.mkpath(QString::fromLatin1(name));
        // Jobs run as an unprivileged user, which must reach the spool and write the output.
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777));
        // The value is hexadecimal, one digit each for Qt's owner, user, group and other
        // permissions, so everyone may read, write and enter. The conf folder is not in this list,
        // as the jobs have no need to write there.
        for (const char* name : {"spool", "cache", "state", "log", "out"})
            QFile::setPermissions(root.filePath(QString::fromLatin1(name)), QFileDevice::Permissions(0x7777));
        const QString conf = root.filePath(QStringLiteral("conf"));
        // The second file is attempted only if the first was written. In its text %1 is the conf
        // folder and %2 the temporary one, so spool, cache, state and logs stay out of the
        // system's own folders.
        const bool written =
            writeFile(conf + QStringLiteral("/cupsd.conf"),
                      QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nServerName 127.0.0.1\nWebInterface No\n"
                                     "DefaultAuthType None\nBrowsing No\n<Location />\n  Order allow,deny\n"
                                     "  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n"
                                     "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                     "</Policy>\n")
                          .arg(port))
            && writeFile(conf + QStringLiteral("/cups-files.conf"),
                         QStringLiteral("ServerRoot %1\nRequestRoot %2/spool\nCacheDir %2/cache\nStateDir %2/state\n"
                                        "TempDir %2/spool\nErrorLog %2/log/error_log\nAccessLog %2/log/access_log\n"
                                        "PageLog %2/log/page_log\nPrintcap %2/state/printcap\nServerBin "
                                        "/usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n")
                             .arg(conf, folder.path()));
        if (!written)
            return QStringLiteral("the configuration could not be written");
        // The PDF printer reads its own configuration file named after the printer's address.
        instance = QStringLiteral("papyrant-test-%1").arg(::getpid());
        // The process number in the name keeps two test runs from sharing this file. It lies
        // outside the temporary folder, so the destructor has to remove it separately.
        instanceConfig = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(instance);
        if (!writeFile(instanceConfig, QStringLiteral("Out %1/out\nLabel 0\nAnonDirName %1/out\n").arg(folder.path())))
            return QStringLiteral("the PDF printer's configuration could not be written to ") + instanceConfig;
        // Both output channels are merged, so the messages of a scheduler that does not answer are
        // in the returned reason.
        scheduler.setProcessChannelMode(QProcess::MergedChannels);
        // With -f cupsd stays in the foreground. Otherwise it would detach, and neither its state
        // below nor terminate() in the destructor would concern the real scheduler.
        scheduler.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), conf + QStringLiteral("/cupsd.conf"),
                                QStringLiteral("-s"), conf + QStringLiteral("/cups-files.conf")});
        if (!scheduler.waitForStarted(testsupport::kWaitLimitMs))
            return QStringLiteral("cupsd did not start: ") + scheduler.errorString();
        server = QStringLiteral("127.0.0.1:%1").arg(port);
        // Set before any printing call of this program. The lpstat and lpadmin processes started
        // later inherit it, so they talk to this scheduler and not to the machine's own.
        qputenv("CUPS_SERVER", server.toUtf8());
        // It answers once it listens.
        bool running = false;
        testsupport::pumpUntil([&] {
            QProcess state;
            state.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
            state.waitForFinished(5000);
            running = state.readAllStandardOutput().contains("is running");
            // A scheduler that has ended stops the wait at once, so a failed start need not run to
            // the time limit.
            return running || scheduler.state() != QProcess::Running;
        });
        if (!running)
            return QStringLiteral("cupsd did not answer: ") + QString::fromUtf8(scheduler.readAll());
        // The printer turns the job into PostScript with cairo, which keeps the text's characters
        // (the other converters keep only the glyphs), so that the printed file can be read back.
        QProcess admin;
        // The address after -v ends in the instance name, which ties the printer to the
        // configuration file written above. -E after -p enables the printer and lets it accept
        // jobs.
        admin.start(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), kPrinter, QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + instance,
                     QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                     QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo"),
                     QStringLiteral("-E")});
        admin.waitForFinished(20000);
        if (admin.exitCode() != 0)
            return QStringLiteral("lpadmin failed: ") + QString::fromUtf8(admin.readAllStandardError());
        return {};
    }

    // The scheduler is ended here, before the members go, so the temporary folder is removed only
    // after cupsd has had up to ten seconds to let go of its files.
    ~Scheduler()
    {
        if (scheduler.state() == QProcess::Running) {
            scheduler.terminate();
            scheduler.waitForFinished(10000);
        }
        // The name is set before the file is written, so a file left by a failed start is removed
        // as well.
        if (!instanceConfig.isEmpty())
            QFile::remove(instanceConfig);
    }

    // Returns the first PDF found, in no fixed order, or an empty text. It names the right file
    // only while there is one, which is why SetUp() clears the output folder.
    QString printed() const
    {
        QDirIterator it(folder.filePath(QStringLiteral("out")), {QStringLiteral("*.pdf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    // Only the last 3000 bytes, enough for a failure message without flooding the test's output.
    QString log() const
    {
        QFile file(folder.filePath(QStringLiteral("log/error_log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(3000)) : QString();
    }

    // Outside the test's own temporary folder, which only its owner may enter: the printer's
    // filters run as an unprivileged user.
    QTemporaryDir folder{QStringLiteral("/tmp/papyrant-cups-XXXXXX")};
    QProcess scheduler;
    quint16 port = 0;
    QString server;
    QString instance;
    QString instanceConfig;
};

// The printer has finished every job.
bool jobsDone()
{
    // lpstat -o lists the jobs that are not yet completed, so an empty list means that the queue
    // is done. It is empty before the first job arrives too, so callers first wait for a printed
    // file.
    QProcess jobs;
    jobs.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    jobs.waitForFinished(5000);
    return jobs.readAllStandardOutput().trimmed().isEmpty();
}

// One scheduler for the program: the printing library reads its server's address once.
class ReportPrintingTest : public ReportFixture
{
protected:
    // A failed start is kept as text and not reported here; SetUp() then fails each test with the
    // reason.
    static void SetUpTestSuite()
    {
        scheduler = new Scheduler;
        failure = scheduler->start();
    }
    static void TearDownTestSuite()
    {
        delete scheduler;
        scheduler = nullptr;
    }
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Comes before the scheduler's folder is used, and stops the test before it tries to
        // print.
        ASSERT_TRUE(failure.isEmpty()) << "the printing system could not be started here: " << failure.toStdString();
        // What an earlier test printed is not this one's.
        for (const QFileInfo& file : QDir(scheduler->folder.filePath(QStringLiteral("out"))).entryInfoList(QDir::Files))
            QFile::remove(file.filePath());
    }

    static Scheduler* scheduler;
    static QString failure;
};

Scheduler* ReportPrintingTest::scheduler = nullptr;
QString ReportPrintingTest::failure;

} // namespace

TEST_F(ReportPrintingTest, AReportPrintedOnAPdfPrinterHoldsItsText)
{
    Scheduler& cups = *scheduler;
    ASSERT_TRUE(YQPrintPaper::paperSizesAndNamesForPrinter(QStringLiteral("papyrantpdf")))
        << "the program sees the printer (named in any case)";

    // Padded numbers, so the search for the first and the last receipt below cannot match part of
    // another name.
    for (int i = 0; i < 60; ++i)
        addReceipt({QStringLiteral("Printed-%1").arg(i, 2, 10, QLatin1Char('0')), Decimal::fromString(u"20.00"),
                    Decimal::fromString(u"0"), false});
    save();
    library->settingsLocal()->setValue(QStringLiteral("lReportTitle"), QStringLiteral("Printed report"));
    QYReportController sheet;
    sheet.setLibrary(library);
    sheet.didChangeColConfig(withVisible(sheet.settings().columns,
                                         {QStringLiteral("date"), QStringLiteral("title"), QStringLiteral("amount")}));
    QString chosenPrinter;
    // Stands in for the print dialog: it picks the test's printer and returns true as if the user
    // had accepted. The name is read back from the printer object, so the later check sees what
    // that object holds.
    sheet.setPrintPanel([&](QPrinter& printer, QWidget*) {
        printer.setPrinterName(kPrinter);
        chosenPrinter = printer.printerName();
        return true;
    });
    // The documents are handed over once library and columns are set, and the sheet is open before
    // it prints, as it would be for a user.
    sheet.setRepresentedObject(documents);
    sheet.open();
    sheet.doPrintReport();
    // Allows three minutes. The scheduler's log is read only if nothing was printed.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !cups.printed().isEmpty(); }, 180000))
        << "nothing was printed; the scheduler's log:\n"
        << cups.log().toStdString();
    EXPECT_EQ(chosenPrinter, kPrinter);
    const QString printed = cups.printed();
    ASSERT_FALSE(printed.isEmpty());
    // The file is complete once the printer has finished the job.
    testsupport::pumpUntil(jobsDone);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(testsupport::kWaitLimitMs));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QStringLiteral("Printed report"))) << shown.left(2000).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Printed-00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Printed-59")));
}

// The list's Print: the documents' own PDFs, one sheet a page.
TEST_F(ReportPrintingTest, TheDocumentsPdfsArePrintedPageByPage)
{
    Scheduler& cups = *scheduler;
    const QString sample = QStringLiteral(
        PAPYRANT_SOURCE_DIR "/tests/data/invoices/pdf-text/corpus/XML-Rechnung/FX/EN16931_Gutschrift.pdf");
    addReceipt({QStringLiteral("First"), Decimal::fromString(u"1.00"), Decimal::fromString(u"0"), false},
               readFile(sample));
    addReceipt({QStringLiteral("Second"), Decimal::fromString(u"2.00"), Decimal::fromString(u"0"), false},
               readFile(sample));
    addReceipt({QStringLiteral("Without a file"), Decimal::fromString(u"3.00"), Decimal::fromString(u"0"), false});
    save();
    QYReport report(library);
    report.setPrintPanel([](QPrinter& printer, QWidget*) {
        printer.setPrinterName(kPrinter);
        return true;
    });
    // The last receipt has no PDF, so printing it alone has to report false.
    EXPECT_FALSE(report.printForPositions({documents.back()}, nullptr)) << "nothing to print";
    ASSERT_TRUE(report.printForPositions(documents, nullptr));
    // Both conditions are needed: an empty queue alone would also hold before the job arrives, and
    // a file alone may still be incomplete.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !cups.printed().isEmpty() && jobsDone(); }, 180000))
        << cups.log().toStdString();
    QProcess pages;
    pages.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), cups.printed()});
    ASSERT_TRUE(pages.waitForFinished(testsupport::kWaitLimitMs));
    QProcess source;
    source.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), sample});
    ASSERT_TRUE(source.waitForFinished(testsupport::kWaitLimitMs));
    // The sample is attached twice and the third receipt adds nothing, so a sample of n pages has
    // to give 2n printed ones.
    EXPECT_EQ(pages.readAllStandardOutput().trimmed().toInt(), 2 * source.readAllStandardOutput().trimmed().toInt());
}
