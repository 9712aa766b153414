#include "app/OutsideRequests.h"
#include "app/ImportPackage.h"
#include "app/OutsideUrl.h"

#include "support/LogCapture.h"

#include "foundation/ErrorAlert.h"
#include "foundation/ScopedService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

class RecordingAlerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override { messages << error.message; }
    QStringList messages;
};

// Records what the routing asks for; openings report back at once unless refused.
class RecordingTarget : public OutsideRequestTarget
{
public:
    void openLibrary(const QString& path, bool display, std::function<void()> reportedBack) override
    {
        calls << QStringLiteral("open %1 display=%2").arg(QFileInfo(path).fileName()).arg(display);
        if (!refuseOpenings)
            queued << reportedBack;
    }
    void openDefaultLibrary(bool display, std::function<void()> block) override
    {
        calls << QStringLiteral("default display=%1").arg(display);
        if (hasDefault)
            block();
    }
    bool hasCurrentLibrary() const override { return true; }
    void importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session) override
    {
        QStringList names;
        for (const QUrl& url : urls)
            names << (url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString());
        calls << QStringLiteral("import ") + names.join(QLatin1Char(','));
        lastSession = session;
    }
    void importPdfData(const QByteArray& pdf) override { calls << QStringLiteral("import data %1").arg(pdf.size()); }
    void importInvoiceRecords(const QVariantList& records) override
    {
        QStringList uids;
        for (const QVariant& record : records)
            uids << record.toMap().value(QStringLiteral("uid")).toString();
        calls << QStringLiteral("invoices ") + uids.join(QLatin1Char(','));
    }
    void showSupportForm(const QString& threadId) override { calls << QStringLiteral("support ") + threadId; }
    bool confirmLinkImport(qsizetype) override { return confirm; }
    void queueOnMain(std::function<void()> work) override { queued << work; }

    // Runs what was queued, as the main loop would.
    void drain()
    {
        while (!queued.isEmpty())
            queued.takeFirst()();
    }

    QStringList calls;
    QList<std::function<void()>> queued;
    ImportSessionOptions lastSession;
    bool refuseOpenings = false;
    bool hasDefault = true;
    bool confirm = true;
};

class OutsideRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"A.papyrant", "B.papyrant"})
            QDir().mkpath(path(QString::fromLatin1(name)));
        for (const char* name : {"a.pdf", "b.pdf"})
            write(path(QString::fromLatin1(name)), "%PDF-1.4\n");
    }

    QString path(const QString& name) const { return root.filePath(name); }
    static void write(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString makePackage(const QString& name, const QByteArray& info, int files)
    {
        const QString package = path(name);
        QDir().mkpath(package + QStringLiteral("/Files"));
        if (!info.isEmpty())
            write(package + QStringLiteral("/Info.plist"), info);
        for (int i = 0; i < files; ++i)
            write(package + QStringLiteral("/Files/f%1.pdf").arg(i), "%PDF-1.4\n");
        return package;
    }

    QTemporaryDir root;
    RecordingTarget target;
    OutsideRequests requests{target};
};

TEST_F(OutsideRequestsTest, FilesAreSortedIntoLibrariesAndItems)
{
    struct Case
    {
        QStringList names;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral("A.papyrant"), QStringLiteral("B.papyrant")}, {QStringLiteral("open B.papyrant display=1")}},
        {{QStringLiteral("A.papyrant"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf")},
         {QStringLiteral("open A.papyrant display=1"), QStringLiteral("default display=1"),
          QStringLiteral("import a.pdf,b.pdf")}},
        {{QStringLiteral("a.pdf")}, {QStringLiteral("default display=1"), QStringLiteral("import a.pdf")}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        target.calls.clear();
        QStringList paths;
        for (const QString& name : c.names)
            paths << path(name);
        requests.openFiles(paths);
        target.drain();
        EXPECT_EQ(target.calls, c.expected) << c.names.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(OutsideRequestsTest, ARefusedOpeningImportsNothing)
{
    target.refuseOpenings = true;
    requests.openFiles({path(QStringLiteral("A.papyrant")), path(QStringLiteral("a.pdf"))});
    target.drain();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("open A.papyrant display=1")});
}

TEST_F(OutsideRequestsTest, OnlyTheFirstOwnSchemeUrlIsHandled)
{
    requests.openURLs({QUrl::fromLocalFile(path(QStringLiteral("a.pdf"))),
                       QUrl(QStringLiteral("tabrino://support?threadId=abc-12")),
                       QUrl(QStringLiteral("papyrant://support?threadId=second"))});
    target.drain();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("support abc-12")});
}

TEST_F(OutsideRequestsTest, LinkImportsAreCheckedAndConfirmed)
{
    const QByteArray pdf("%PDF-1.7\n%%EOF\n");
    const QString good =
        QStringLiteral("tabrino://import?content=") + QString::fromLatin1(pdf.toBase64(QByteArray::Base64UrlEncoding));
    requests.openURLs({QUrl(good)});
    target.drain();
    EXPECT_EQ(target.calls,
              (QStringList{QStringLiteral("default display=1"), QStringLiteral("import data %1").arg(pdf.size())}));

    target.calls.clear();
    target.confirm = false;
    requests.openURLs({QUrl(good)});
    EXPECT_TRUE(target.calls.isEmpty());

    target.confirm = true;
    testsupport::LogCapture log;
    struct Refusal
    {
        QString url;
        QString reason;
    } refusals[] = {
        {QStringLiteral("tabrino://import"), QStringLiteral("without \"content\"")},
        {QStringLiteral("tabrino://import?content=%%%"), QStringLiteral("not base64")},
        {QStringLiteral("tabrino://import?content=") + QString::fromLatin1(QByteArray("<html>").toBase64()),
         QStringLiteral("not a PDF")},
        {QStringLiteral("tabrino://support?threadId=../../x"), QStringLiteral("not a plain identifier")},
        {QStringLiteral("tabrino-sync://delete-everything"), QStringLiteral("is not served")},
    };
    for (const Refusal& r : refusals) {
        target.calls.clear();
        requests.openURLs({QUrl(r.url)});
        EXPECT_TRUE(target.calls.isEmpty()) << r.url.toStdString();
        EXPECT_TRUE(log.contains(r.reason)) << r.url.toStdString();
    }
    // Scheme names are compared whole.
    EXPECT_EQ(OutsideUrl::parse(QUrl(QStringLiteral("tabrinos://support"))).kind, OutsideUrl::Kind::NotOwnScheme);
}

TEST_F(OutsideRequestsTest, ImportPackagesGiveTheirWebAddressesAndFiles)
{
    const QByteArray info = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>note</key><string>from the phone</string>
  <key>urls</key><array><string>https://example.org/one.pdf</string><string>https://example.org/two.pdf</string>
  <string>file:///etc/passwd</string></array>
  <key>items</key><array/>
</dict></plist>)";
    const QString package = makePackage(QStringLiteral("x.tabrino-package"), info, 3);
    // A link inside Files that points out of the package is not taken.
    QFile::link(path(QStringLiteral("a.pdf")), package + QStringLiteral("/Files/outside.pdf"));

    requests.openFiles({package});
    target.drain();
    EXPECT_EQ(
        target.calls,
        (QStringList{
            QStringLiteral("default display=0"),
            QStringLiteral("import https://example.org/one.pdf,https://example.org/two.pdf,f0.pdf,f1.pdf,f2.pdf")}));
    EXPECT_EQ(target.lastSession.notes, QStringLiteral("from the phone"));

    target.calls.clear();
    requests.openFiles({makePackage(QStringLiteral("y.tabrino-package"), {}, 2)});
    target.drain();
    EXPECT_EQ(target.calls.last(), QStringLiteral("import f0.pdf,f1.pdf"));
}

// A package made to reach out of itself through links hands over nothing of what they point to:
// neither a "Files" that is a link (to a folder, or through a folder link inside the package), nor
// an "Info.plist" that is one, nor a folder entry with a link inside; special files are left out.
TEST_F(OutsideRequestsTest, ImportPackagesRefuseLinksOutOfThemselves)
{
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(outside);
    write(outside + QStringLiteral("/secret.pdf"), "%PDF-1.4\n");
    write(outside + QStringLiteral("/Info.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>note</key><string>borrowed</string></dict></plist>)");

    const QString linkedFiles = path(QStringLiteral("a.tabrino-package"));
    QDir().mkpath(linkedFiles);
    ASSERT_TRUE(QFile::link(outside, linkedFiles + QStringLiteral("/Files")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Info.plist"), linkedFiles + QStringLiteral("/Info.plist")));

    const QString throughFolder = path(QStringLiteral("b.tabrino-package"));
    QDir().mkpath(throughFolder + QStringLiteral("/inner"));
    ASSERT_TRUE(QFile::link(outside, throughFolder + QStringLiteral("/inner/Files")));
    ASSERT_TRUE(QFile::link(QStringLiteral("inner/Files"), throughFolder + QStringLiteral("/Files")));

    const QString withFifo = makePackage(QStringLiteral("c.tabrino-package"), {}, 1);
    ASSERT_EQ(::mkfifo(QFile::encodeName(withFifo + QStringLiteral("/Files/pipe.pdf")).constData(), 0600), 0);
    // A folder among the entries is imported with all it holds: one with a link inside is refused.
    QDir().mkpath(withFifo + QStringLiteral("/Files/sub/deeper"));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/secret.pdf"), withFifo + QStringLiteral("/Files/sub/deeper/s.pdf")));

    for (const QString& package : {linkedFiles, throughFolder}) {
        const ImportPackage read = ImportPackage::read(package);
        EXPECT_TRUE(read.urls.isEmpty()) << package.toStdString();
        EXPECT_TRUE(read.note.isEmpty()) << package.toStdString();
    }
    EXPECT_EQ(
        ImportPackage::read(withFifo).urls,
        QList<QUrl>{QUrl::fromLocalFile(QFileInfo(withFifo).canonicalFilePath() + QStringLiteral("/Files/f0.pdf"))});
}

TEST_F(OutsideRequestsTest, MoveAfterImportOnlyForTemporaryFiles)
{
    QTemporaryDir temp; // below the system's temporary folder
    const QString inTemp = temp.filePath(QStringLiteral("TabrinoMove-scan.pdf"));
    write(inTemp, "%PDF-1.4\n");
    const QString elsewhere = path(QStringLiteral("TabrinoMove-mine.pdf"));
    write(elsewhere, "%PDF-1.4\n");
    EXPECT_TRUE(OutsideRequests::isMoveAfterImportFile(inTemp, QDir::tempPath()));
    EXPECT_FALSE(OutsideRequests::isMoveAfterImportFile(elsewhere, temp.path()));
    EXPECT_FALSE(OutsideRequests::isMoveAfterImportFile(path(QStringLiteral("a.pdf")), QDir::tempPath()));

    requests.openFiles({inTemp});
    target.drain();
    EXPECT_EQ(target.calls.first(), QStringLiteral("default display=0"));
    EXPECT_TRUE(target.lastSession.deleteAfterImport.contains(inTemp));
}

// An import file hands over the invoices it lists, never itself; one that lists none is told to
// the user and imports nothing. A drag from a hidden window still shows the library.
TEST_F(OutsideRequestsTest, ImportFilesGiveTheirInvoiceRecords)
{
    const QByteArray records = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>uid</key><string>gt-1</string><key>name</key><string>Invoice 1</string></dict>
  <dict><key>uid</key><string>gt-2</string></dict>
</array></plist>)";
    write(path(QStringLiteral("sent.tabrino-import")), records);
    write(path(QStringLiteral("broken.tabrino-import")), "<plist><dict></dict></plist>");
    EXPECT_TRUE(OutsideRequests::isImportFile(path(QStringLiteral("sent.tabrino-import"))));
    EXPECT_FALSE(OutsideRequests::isImportFile(path(QStringLiteral("a.pdf"))));

    auto alerts = std::make_shared<RecordingAlerts>();
    ScopedService<ErrorAlertPresenter> alertsGuard(alerts);
    requests.openFiles({path(QStringLiteral("sent.tabrino-import")), path(QStringLiteral("broken.tabrino-import")),
                        path(QStringLiteral("a.pdf"))});
    target.drain();
    EXPECT_EQ(target.calls, (QStringList{QStringLiteral("default display=1"), QStringLiteral("invoices gt-1,gt-2"),
                                         QStringLiteral("import a.pdf")}));
    EXPECT_EQ(alerts->messages, QStringList{QStringLiteral("The file holds no invoices exported by GrandTotal.")});
}

// A package listing more web addresses than an import takes brings the first ones, and the user is
// told that the rest were left out.
TEST_F(OutsideRequestsTest, ImportPackagesBringABoundedNumberOfWebAddresses)
{
    QByteArray urls;
    for (int i = 0; i < ImportPackage::kMaxUrls + 50; ++i)
        urls += "<string>https://example.org/" + QByteArray::number(i) + ".pdf</string>";
    const QString package =
        makePackage(QStringLiteral("many.tabrino-package"),
                    "<plist version=\"1.0\"><dict><key>urls</key><array>" + urls + "</array></dict></plist>", 1);
    const ImportPackage read = ImportPackage::read(package);
    EXPECT_EQ(read.urls.size(), ImportPackage::kMaxUrls + 1) << "the addresses taken and the file";
    EXPECT_EQ(read.urlsPastLimit, 50);

    auto alerts = std::make_shared<RecordingAlerts>();
    ScopedService<ErrorAlertPresenter> alertsGuard(alerts);
    requests.openFiles({package});
    target.drain();
    ASSERT_EQ(target.calls.size(), 2);
    EXPECT_EQ(target.calls.last().count(QLatin1Char(',')), ImportPackage::kMaxUrls);
    EXPECT_EQ(alerts->messages.size(), 1);
}

} // namespace
