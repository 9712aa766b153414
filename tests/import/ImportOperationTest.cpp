#include "ImportFixture.h"

#include "import/HttpDownloader.h"
#include "import/QYImportOperation.h"
#include "pdf/SmartPDFDocument.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"

#include "support/FailingFileSystem.h"
#include "support/TestFolders.h"

#include <QDirIterator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/xattr.h>

using namespace importtest;

namespace {

class ImportOperationTest : public ImportFixture
{
};

// Saves as the import does, except that the main context's save number `failAt` fails: the
// private context's changes reach the main context and stay there unsaved, as after a store that
// refused the write.
class FailingMainSave : public ImportSave
{
public:
    explicit FailingMainSave(int failAt) : m_failAt(failAt) {}
    bool saveToMain(ManagedObjectContext& privateContext) override
    {
        if (++m_saves != m_failAt)
            return privateContext.zqSaveToParent();
        bool childSaved = false;
        privateContext.performAndWait([&] { childSaved = privateContext.zqSaveAndHandleError(); });
        EXPECT_TRUE(childSaved);
        return false;
    }

private:
    const int m_failAt;
    std::atomic<int> m_saves{0};
};

const QByteArray kInvoice = "Rechnung 4711 Stadtwerke Betrag 119.00 EUR";

// The files in the package's asset folder.
QStringList assetFiles(const QString& package)
{
    QStringList files;
    QDirIterator it(package + QStringLiteral("/assets"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

} // namespace

// A text PDF becomes a document with its file stored, its text and values from the feature script
// and a change record for the other computers; the same file again is refused as a duplicate.
TEST_F(ImportOperationTest, TextPdfBecomesDocumentAndSecondImportIsDuplicate)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF(kInvoice);
    const QString path = writeFile(QStringLiteral("rechnung.pdf"), pdf);
    QStringList imported;
    const int token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_didImportItem, nullptr,
        [&](const Notification& n) { imported.append(n.value.toMap().value(QStringLiteral("docUID")).toString()); });

    auto session = importBatch({QUrl::fromLocalFile(path)});
    EXPECT_EQ(session->importCount(), 1);
    EXPECT_TRUE(session->errorMessages().isEmpty()) << session->errorMessages().join(u'\n').toStdString();
    auto docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    DocumentSchema* doc = docs.first();
    EXPECT_EQ(imported, QStringList{doc->uid()});
    EXPECT_EQ(doc->title(), QStringLiteral("rechnung.pdf"));
    EXPECT_FALSE(doc->flagValue(QStringLiteral("busy")).value_or(true));
    EXPECT_EQ(doc->stringValue(QStringLiteral("content")), QString::fromLatin1(kInvoice));
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"119.00"));
    EXPECT_EQ(doc->zqAssetData(), pdf);
    // A PDF imported unchanged has no separate original.
    EXPECT_TRUE(doc->zqAssetOriginal().isEmpty());
    EXPECT_EQ(doc->dateValue(QStringLiteral("importGroupDate")), session->date());
    EXPECT_EQ(doc->stringValue(QStringLiteral("urlString")), QUrl::fromLocalFile(path).toString());
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return holdsRecord(recordsOfClient(library->sync()->localClientId()), doc->uid()); }));

    auto again = importBatch({QUrl::fromLocalFile(path)});
    EXPECT_EQ(again->importCount(), 0);
    EXPECT_EQ(again->duplicateCount(), 1);
    EXPECT_TRUE(again->errorMessages().isEmpty());
    // The end of the batch says so, with the file's name.
    EXPECT_EQ(again->notices(), QStringList{QStringLiteral("rechnung.pdf: already in the library; skipped")});
    docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->integerValue(QStringLiteral("statusCode")), 333);
    EXPECT_EQ(docs.first()->dateValue(QStringLiteral("importGroupDate")), again->date());
    NotificationCenter::defaultCenter().removeObserver(token);
    library->close();
}

// The text layer of a PDF that a recognition program made is recognised text; that of one a
// writing program made is not.
TEST_F(ImportOperationTest, APdfOfARecognitionProgramHoldsRecognisedText)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const auto scan = SmartPDFDocument::fromData(textPDF(kInvoice));
    ASSERT_TRUE(scan);
    scan->setCreator(QStringLiteral("ScanSnap Manager #iX1600"));
    const QString scanned = writeFile(QStringLiteral("scan.pdf"), *scan->dataRepresentation());
    const QString written =
        writeFile(QStringLiteral("written.pdf"), textPDF("Rechnung 4712 Gaswerke Betrag 19.00 EUR"));
    auto session = importBatch({QUrl::fromLocalFile(scanned), QUrl::fromLocalFile(written)});
    ASSERT_EQ(session->importCount(), 2) << session->errorMessages().join(u'\n').toStdString();
    for (DocumentSchema* doc : documents(*library))
        EXPECT_EQ(doc->flagValue(QStringLiteral("ocr")).value_or(false), doc->title() == QStringLiteral("scan.pdf"))
            << doc->title().toStdString();
    library->close();
}

// A PDF that other bytes follow after its end marker is a whole PDF: the engine opens it.
TEST_F(ImportOperationTest, APdfWithBytesAfterItsEndMarkerIsImported)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF(kInvoice) + QByteArray("\n-- \nscanned by the gateway\n").repeated(60);
    const QString path = writeFile(QStringLiteral("padded.pdf"), pdf);
    auto session = importBatch({QUrl::fromLocalFile(path)});
    EXPECT_EQ(session->importCount(), 1);
    EXPECT_TRUE(session->errorMessages().isEmpty()) << session->errorMessages().join(u'\n').toStdString();
    const auto docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->zqGross(), Decimal::fromString(u"119.00"));
    library->close();
}

// The desktop's tags of the file and of its folder, and its comment, come along.
TEST_F(ImportOperationTest, TagsAndCommentOfTheFileComeAlong)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString path = writeFile(QStringLiteral("tagged/t.pdf"), textPDF(kInvoice));
    auto set = [](const QString& file, const char* name, const QByteArray& value) {
        return setxattr(QFile::encodeName(file).constData(), name, value.constData(), value.size(), 0) == 0;
    };
    if (!set(path, "user.xdg.tags", "Strom, 2024") || !set(QFileInfo(path).path(), "user.xdg.tags", "Haus")
        || !set(path, "user.xdg.comment", "Abschlag"))
        GTEST_SKIP() << "this file system keeps no extended attributes";
    auto session = importBatch({QUrl::fromLocalFile(path)});
    ASSERT_EQ(session->importCount(), 1);
    auto* doc = document(*library, session->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqTagsAsCommaSeparatedString().split(QStringLiteral(", ")).size(), 3);
    EXPECT_EQ(doc->stringValue(QStringLiteral("notes")), QStringLiteral("Abschlag"));
    library->close();
}

// Dropping a folder of the home area offers to observe it, once its files are queued, unless the
// user said never again; a batch of an observed folder never offers.
TEST_F(ImportOperationTest, DroppedFolderIsOfferedForObservation)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    writeFile(QStringLiteral("drop/a.pdf"), textPDF("Rechnung 1"));
    const QUrl drop = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("drop")));
    // The question comes after the folder's files are queued; it does not hold up the import.
    bool queued = false;
    bool askedAfterQueueing = false;
    questions->onTrackOffer = [&] { askedAfterQueueing = queued; };
    auto first = std::make_shared<QYImportSession>();
    first->isManualMode = true;
    shell->module->addImportWithUrls({drop}, first);
    queued = true;
    waitForQueue();
    EXPECT_EQ(questions->trackOffers, 1);
    EXPECT_TRUE(askedAfterQueueing);
    questions->onTrackOffer = nullptr;
    auto observed = std::make_shared<QYImportSession>();
    observed->sourceID = QStringLiteral("src");
    importBatch({drop}, observed);
    EXPECT_EQ(questions->trackOffers, 1);
    UserDefaults::standard().setValue(QStringLiteral("ObservedFolderReminderOff"), true);
    importBatch({drop});
    EXPECT_EQ(questions->trackOffers, 1);
    UserDefaults::standard().removeObject(QStringLiteral("ObservedFolderReminderOff"));
    library->close();
}

// A folder outside the home folder (a stick, a share) is read and offered like one inside it; a
// folder with nothing in it says so.
TEST_F(ImportOperationTest, AFolderOutsideTheHomeFolderIsImportedAndAnEmptyOneSaysSo)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    QTemporaryDir stick(QFileInfo(QDir::homePath()).path() + QStringLiteral("/papyrant-stick-XXXXXX"));
    ASSERT_TRUE(stick.isValid());
    ASSERT_FALSE(stick.path().startsWith(QDir::homePath() + QLatin1Char('/')));
    QDir(stick.path()).mkpath(QStringLiteral("scans/2024"));
    QFile file(stick.filePath(QStringLiteral("scans/2024/a.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(textPDF("Rechnung 5 Betrag 5.00"));
    file.close();
    auto session = importBatch({QUrl::fromLocalFile(stick.filePath(QStringLiteral("scans")))});
    EXPECT_EQ(session->importCount(), 1);
    EXPECT_EQ(questions->trackOffers, 1);
    EXPECT_TRUE(questions->shownTitles.isEmpty());

    QDir(stick.path()).mkpath(QStringLiteral("empty"));
    auto nothing = importBatch({QUrl::fromLocalFile(stick.filePath(QStringLiteral("empty")))});
    EXPECT_EQ(nothing->importCount(), 0);
    EXPECT_EQ(questions->shownTitles, QStringList{QStringLiteral("Nothing to import")});
    EXPECT_EQ(questions->shownErrors, QStringList{QStringLiteral("empty")});
    library->close();
}

// A file dropped on a document that is already another document is asked about: "no" leaves the
// shown document as it is, "yes" makes the file its file.
TEST_F(ImportOperationTest, AFileDroppedOnADocumentThatIsAlreadyOneIsAskedAbout)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray first = textPDF("Rechnung 1 Betrag 1.00");
    const QString firstPath = writeFile(QStringLiteral("first.pdf"), first);
    importBatch({QUrl::fromLocalFile(firstPath)});
    const QByteArray second = textPDF("Rechnung 2 Betrag 2.00");
    auto made = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("second.pdf"), second))});
    ASSERT_EQ(made->importCount(), 1);
    const QString shown = made->importedUIDs().first();

    for (const bool yes : {false, true}) {
        questions->importDuplicate = yes;
        const int asked = questions->duplicateQuestions;
        shell->module->addFileToDocument(QUrl::fromLocalFile(firstPath), shown);
        waitForQueue();
        EXPECT_EQ(questions->duplicateQuestions, asked + 1) << yes;
        EXPECT_EQ(document(*library, shown)->zqAssetData(), yes ? first : second) << yes;
    }
    EXPECT_EQ(documents(*library).size(), 2);
    library->close();
}

// A duplicate in a batch that does not select asks the user; "yes" makes a second document.
TEST_F(ImportOperationTest, DuplicateIsImportedAgainOnlyWhenTheUserSaysSo)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString path = writeFile(QStringLiteral("a.pdf"), textPDF(kInvoice));
    importBatch({QUrl::fromLocalFile(path)});
    for (const bool answer : {false, true}) {
        questions->importDuplicate = answer;
        auto session = std::make_shared<QYImportSession>();
        session->selectAfterImport = false;
        importBatch({QUrl::fromLocalFile(path)}, session);
        EXPECT_EQ(session->importCount(), answer ? 1 : 0);
    }
    EXPECT_EQ(documents(*library).size(), 2);
    library->close();
}

// What is not a whole PDF fails with a clear message and leaves no document behind; the file's
// duplicate reservation is released, so the file imports once it can be read.
TEST_F(ImportOperationTest, FailuresLeaveNothingBehind)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF(kInvoice);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const QList<Case> cases{
        {"cut.pdf", pdf.left(pdf.size() / 2), "The PDF file is damaged or incomplete"},
        // The marker but no PDF the engine opens after it.
        {"broken.pdf", pdf.left(pdf.size() / 2) + "%%EOF" + QByteArray(2048, 'x'),
         "The PDF file is damaged or incomplete"},
        {"empty.pdf", QByteArray(), "File has no content"},
        {"notes.txt", "plain text", "Unsupported file type"},
        {"fake.pdf", "<html>no pdf</html>", "Unsupported file type"},
        // A PDF under a name the import does not take.
        {"invoice.bin", pdf, "Unsupported file type"},
        // No e-invoice reader yet.
        {"invoice.xml", "<?xml version=\"1.0\"?><Invoice/>", "E-invoices cannot be read yet"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
        auto session = importBatch({QUrl::fromLocalFile(path)});
        EXPECT_EQ(session->importCount(), 0) << c.name;
        EXPECT_EQ(session->errorMessages(),
                  QStringList{QString::fromLatin1(c.name) + QStringLiteral(": ") + QString::fromLatin1(c.message)})
            << c.name;
    }
    EXPECT_TRUE(documents(*library).isEmpty());

    // A read that fails: afterwards the same file is no duplicate.
    const QString path = writeFile(QStringLiteral("later.pdf"), pdf);
    auto failing = std::make_shared<testsupport::FailingFileSystem>();
    failing->failOn(testsupport::FailingFileSystem::Operation::read, QStringLiteral("later\\.pdf"));
    auto op = QYImportOperation::create(library, shell->module->steps());
    op->url = QUrl::fromLocalFile(path);
    op->importSession = std::make_shared<QYImportSession>();
    op->fileSystem = failing;
    shell->module->importQueue()->addOperation(op);
    waitForQueue();
    EXPECT_EQ(op->importSession->errorMessages().size(), 1);
    EXPECT_TRUE(documents(*library).isEmpty());
    auto session = importBatch({QUrl::fromLocalFile(path)});
    EXPECT_EQ(session->importCount(), 1);
    library->close();
}

// A file the library cannot store is a failed import: no document, no count, and the original
// stays where it was even when the batch asks for it to go.
TEST_F(ImportOperationTest, StoreFailureIsFailureAndKeepsTheOriginal)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    // The asset folder replaced by a file: no asset can be written.
    ASSERT_TRUE(QDir(package + QStringLiteral("/assets")).removeRecursively());
    QFile blocker(package + QStringLiteral("/assets"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = writeFile(QStringLiteral("keep.pdf"), textPDF(kInvoice));
    auto session = std::make_shared<QYImportSession>();
    session->deleteAfterImport = true;
    importBatch({QUrl::fromLocalFile(path)}, session);
    EXPECT_EQ(session->importCount(), 0);
    EXPECT_EQ(session->errorMessages(),
              QStringList{QStringLiteral("keep.pdf: The file could not be stored in the library")});
    EXPECT_TRUE(documents(*library).isEmpty());
    testsupport::pumpFor(50);
    EXPECT_TRUE(QFileInfo::exists(path));
    library->close();
}

// A main context that cannot save, when the document is first made or when its import ends, is a
// failed import: not counted, not announced, no document left, and the original stays even when
// the batch asks for it to go.
TEST_F(ImportOperationTest, FailedMainSaveIsFailureAndKeepsTheOriginal)
{
    for (const int failAt : {1, 2}) {
        SCOPED_TRACE(failAt);
        shell->steps.save = std::make_shared<FailingMainSave>(failAt);
        auto library = openWithImport();
        ASSERT_TRUE(library);
        int announced = 0;
        const int token = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_didImportItem, nullptr,
                                                                          [&](const Notification&) { ++announced; });
        const QString path = writeFile(QStringLiteral("unsaved.pdf"), textPDF(kInvoice));
        auto session = std::make_shared<QYImportSession>();
        session->deleteAfterImport = true;
        importBatch({QUrl::fromLocalFile(path)}, session);
        EXPECT_EQ(session->importCount(), 0);
        EXPECT_EQ(session->errorMessages(),
                  QStringList{QStringLiteral("unsaved.pdf: The document could not be saved")});
        testsupport::pumpFor(50);
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(documents(*library).isEmpty());
        EXPECT_FALSE(library->moc()->hasChanges());
        EXPECT_TRUE(QFileInfo::exists(path));
        // Nor is the file it stored left in the package.
        EXPECT_EQ(assetFiles(package), QStringList{});
        NotificationCenter::defaultCenter().removeObserver(token);
        library->close();
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A new file for a document whose final save fails: the document keeps the file it had, and the
// new one is not left in the package.
TEST_F(ImportOperationTest, FailedSaveOfAnUpdateKeepsTheOldFile)
{
    shell->steps.save = std::make_shared<FailingMainSave>(2);
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray old = textPDF("Rechnung alt");
    const QString uid = addDocument(*library, QStringLiteral("Doc"), old);
    const QString reference = document(*library, uid)->zqAsset();
    const QStringList filesBefore = assetFiles(package);
    ASSERT_EQ(filesBefore.size(), 1);

    const QString path = writeFile(QStringLiteral("neu.pdf"), textPDF(kInvoice));
    auto session = std::make_shared<QYImportSession>();
    shell->module->addImportWithUrl(QUrl::fromLocalFile(path), session, uid);
    waitForQueue();
    EXPECT_EQ(session->errorMessages(), QStringList{QStringLiteral("Doc: The document could not be saved")});
    auto* doc = document(*library, uid);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqAsset(), reference);
    EXPECT_EQ(doc->zqAssetData(), old);
    EXPECT_FALSE(doc->flagValue(QStringLiteral("busy")).value_or(true));
    EXPECT_FALSE(library->moc()->hasChanges());
    EXPECT_EQ(assetFiles(package), filesBefore);
    library->close();
}

// With "delete after import" the original goes to the trash once the library holds it.
TEST_F(ImportOperationTest, OriginalGoesToTrashAfterItIsStored)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF(kInvoice);
    const QString path = writeFile(QStringLiteral("trash-me.pdf"), pdf);
    auto session = std::make_shared<QYImportSession>();
    session->deleteAfterImport = true;
    importBatch({QUrl::fromLocalFile(path)}, session);
    EXPECT_EQ(session->importCount(), 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !QFileInfo::exists(path); }));
    EXPECT_TRUE(QFileInfo::exists(testsupport::TestFolders::trashFolder() + QStringLiteral("/trash-me.pdf")));
    library->close();
}

// A web address: what arrives is stored as the PDF only when it is one.
TEST_F(ImportOperationTest, WebAddressIsStoredOnlyWhenItIsAPdf)
{
    // The test's server stands for one outside: servers of this computer are refused otherwise.
    shell->steps.downloader = std::make_shared<HttpDownloader>(
        HttpDownloader::Limits{.allowedLocalHosts = QStringList{QStringLiteral("127.0.0.1")}});
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF(kInvoice);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, pdf] {
                const QByteArray request = socket->readAll();
                const bool wantsPdf = request.startsWith("GET /invoice.pdf");
                const QByteArray body = wantsPdf ? pdf : QByteArray("<html>a page</html>");
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: "
                              + QByteArray(wantsPdf ? "application/pdf" : "text/html")
                              + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    auto session = importBatch({QUrl(base + QStringLiteral("/invoice.pdf")), QUrl(base + QStringLiteral("/page.pdf"))});
    EXPECT_EQ(session->importCount(), 1);
    EXPECT_EQ(session->errorMessages(), QStringList{QStringLiteral("page.pdf: Unsupported file type")});
    const auto docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->zqAssetData(), pdf);
    EXPECT_EQ(docs.first()->stringValue(QStringLiteral("urlString")), base + QStringLiteral("/invoice.pdf"));
    // A failed download says why.
    server.close();
    auto unreachable = importBatch({QUrl(base + QStringLiteral("/gone.pdf"))});
    ASSERT_EQ(unreachable->errorMessages().size(), 1);
    EXPECT_TRUE(unreachable->errorMessages().first().startsWith(
        QStringLiteral("gone.pdf: The address could not be downloaded: ")))
        << unreachable->errorMessages().first().toStdString();
    library->close();
}

// Cancelling a running batch leaves only whole documents: each is either imported with its file,
// or not there.
TEST_F(ImportOperationTest, CancelledBatchLeavesNoHalfMadeDocument)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    QList<QUrl> urls;
    for (int i = 0; i < 40; ++i)
        urls.append(QUrl::fromLocalFile(writeFile(QStringLiteral("doc%1.pdf").arg(i),
                                                  textPDF("Rechnung " + QByteArray::number(i) + " Betrag 1.00"))));
    auto session = std::make_shared<QYImportSession>();
    shell->module->addImportWithUrls(urls, session);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return features->calls.load() >= 3; }));
    shell->module->stopAllWithCompletionBlock({});
    waitForQueue();
    const auto docs = documents(*library);
    EXPECT_LT(docs.size(), 40);
    EXPECT_EQ(docs.size(), session->importCount());
    for (DocumentSchema* doc : docs) {
        EXPECT_FALSE(doc->flagValue(QStringLiteral("busy")).value_or(true));
        EXPECT_TRUE(doc->zqAssetData().has_value());
    }
    EXPECT_TRUE(session->errorMessages().isEmpty());
    library->close();
}

namespace {

// Recognition that gives a PDF with the words it was told, counting its calls.
class FakeRecognizer : public TextRecognizer
{
public:
    explicit FakeRecognizer(QByteArray words) : m_words(std::move(words)) {}
    std::optional<QByteArray> makeSearchablePDF(const QByteArray&, const QString&) override
    {
        ++calls;
        return textPDF(m_words);
    }
    std::atomic<int> calls{0};

private:
    QByteArray m_words;
};

} // namespace

// A PDF with fewer than nine letters of text is recognised, and the values come from the script's
// second run over the recognised text; a PDF with real text is never recognised.
TEST_F(ImportOperationTest, APdfWithAlmostNoTextIsRecognisedAndReadAgain)
{
    auto recognizer = std::make_shared<FakeRecognizer>("Rechnung Betrag 42.00");
    shell->steps.recognizer = recognizer;
    auto library = openWithImport();
    ASSERT_TRUE(library);

    auto scanned = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("scan.pdf"), textPDF("Nr 7 1.00")))});
    ASSERT_EQ(scanned->importCount(), 1) << scanned->errorMessages().join(u'\n').toStdString();
    auto* doc = document(*library, scanned->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(features->calls, 2);
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"42.00"));
    EXPECT_TRUE(doc->flagValue(QStringLiteral("ocr")).value_or(false));

    auto text = importBatch(
        {QUrl::fromLocalFile(writeFile(QStringLiteral("text.pdf"), textPDF("Rechnung Nummer 8 Betrag 10.00")))});
    ASSERT_EQ(text->importCount(), 1);
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(document(*library, text->importedUIDs().first())->zqGross(), Decimal::fromString(u"10.00"));
    library->close();
}

// When the script gives no answer for the recognised text, the answer for the text before stays.
TEST_F(ImportOperationTest, ARecognitionWithoutAnAnswerKeepsTheFirstOne)
{
    auto recognizer = std::make_shared<FakeRecognizer>("");
    shell->steps.recognizer = recognizer;
    auto library = openWithImport();
    ASSERT_TRUE(library);
    auto scanned = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("scan.pdf"), textPDF("Betrag 7.50")))});
    ASSERT_EQ(scanned->importCount(), 1) << scanned->errorMessages().join(u'\n').toStdString();
    auto* doc = document(*library, scanned->importedUIDs().first());
    ASSERT_TRUE(doc);
    EXPECT_EQ(recognizer->calls, 1);
    EXPECT_EQ(features->calls, 2);
    EXPECT_EQ(doc->zqGross(), Decimal::fromString(u"7.50"));
    library->close();
}
