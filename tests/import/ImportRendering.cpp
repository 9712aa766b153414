// The import of what has to be rendered (HTML files, web pages, e-mail bodies) and of a folder of
// mixed files. Rendering needs a GUI application, so this program has a main of its own.

#include "ImportFixture.h"

#include "import/ImportThumbnail.h"
#include "import/LocalDestinations.h"
#include "import/OcrTextRecognizer.h"
#include "import/QYProcessHTML.h"

#include "support/LeakCheck.h"
#include "support/MainLoop.h"
#include "support/TestFolders.h"

#include "foundation/Executor.h"
#include "foundation/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <QHostInfo>
#include <QMap>
#include <cstdio>

using namespace importtest;

namespace {

// The text pdftotext finds in a PDF.
QString pdfText(const QByteArray& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-"), QStringLiteral("-")});
    process.write(pdf);
    process.closeWriteChannel();
    process.waitForFinished(testsupport::kWaitLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray eml(const QByteArray& subject, const QByteArray& html, const QByteArray& pdfName = {},
               const QByteArray& pdf = {})
{
    QByteArray text = "From: Stadtwerke <billing@example.org>\r\nTo: me@example.org\r\nSubject: " + subject
                      + "\r\nDate: Fri, 15 Mar 2024 10:00:00 +0000\r\nMessage-ID: <4711@example.org>\r\n"
                        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                        "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      + html + "\r\n";
    if (!pdfName.isEmpty())
        text += "--b1\r\nContent-Type: application/pdf; name=\"" + pdfName
                + "\"\r\nContent-Disposition: attachment; filename=\"" + pdfName
                + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + pdf.toBase64() + "\r\n";
    return text + "--b1--\r\n";
}

// A photo of a page with a line of text, as a JPEG.
QByteArray photoOfText(const char* text)
{
    QImage image(1240, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(80, 300, QString::fromLatin1(text));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A local server that counts who asks it for something.
class CountingServer
{
public:
    CountingServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    int connections = 0;
};

// A local server that answers every request with `answer`.
class Answering
{
public:
    explicit Answering(QByteArray answer) : m_answer(std::move(answer))
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/invoice").arg(server.serverPort())); }

    QTcpServer server;
    int connections = 0;

private:
    QByteArray m_answer;
};

// A local server that answers each path with its own response (404 for the others).
class RoutingServer
{
public:
    explicit RoutingServer(QMap<QByteArray, QByteArray> answers = {}) : m_answers(std::move(answers))
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    const QByteArray path = head.left(head.indexOf('\r')).split(' ').value(1);
                    socket->write(m_answers.value(path, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QByteArray port() const { return QByteArray::number(server.serverPort()); }
    void answer(const QByteArray& path, const QByteArray& response) { m_answers.insert(path, response); }

    QTcpServer server;
    int connections = 0;

private:
    QMap<QByteArray, QByteArray> m_answers;
};

QByteArray htmlAnswer(const QByteArray& page)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
           + "\r\n\r\n" + page;
}

class ImportRenderingTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        renderer = std::make_shared<QYProcessHTML>();
        shell->steps.html = renderer;
        shell->steps.recognizer = std::make_shared<OcrTextRecognizer>();
    }

    std::shared_ptr<QYProcessHTML> renderer;
};

} // namespace

// A page that refers to a local file and to a remote image is printed without either: the local
// file's text is not in the PDF and the server is never asked.
TEST_F(ImportRenderingTest, HtmlLoadsNeitherLocalFilesNorRemoteImages)
{
    CountingServer server;
    const QString secret = writeFile(QStringLiteral("secret.txt"), "SECRETWORDS");
    const QByteArray html = "<html><head><title>t</title></head><body><h1>Rechnung 4711</h1>"
                            "<iframe src=\""
                            + QUrl::fromLocalFile(secret).toEncoded()
                            + "\"></iframe>"
                              "<img src=\""
                            + server.base().toUtf8()
                            + "/pixel.png\">"
                              "<link rel=\"stylesheet\" href=\""
                            + server.base().toUtf8() + "/style.css\"></body></html>";
    std::optional<QByteArray> pdf;
    ASSERT_TRUE(testsupport::runOnWorker([&] { pdf = renderer->pdfFromData(html); }, 60000));
    ASSERT_TRUE(pdf);
    const QString text = pdfText(*pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Rechnung 4711"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SECRETWORDS")));
    testsupport::pumpFor(100);
    // The page is read from a file of its own, whose origin the engine keeps from other files and
    // from the network before the renderer's guard is even asked: nothing reaches the server.
    EXPECT_EQ(server.connections, 0);
}

// A web address whose page cannot be loaded gives no PDF (not an empty page).
TEST_F(ImportRenderingTest, PageThatDoesNotLoadGivesNoPdf)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/page").arg(closed.serverPort()));
    closed.close();
    renderer->allowedLocalHosts = QStringList{QStringLiteral("127.0.0.1")};
    std::optional<QByteArray> pdf;
    ASSERT_TRUE(testsupport::runOnWorker([&] { pdf = renderer->pdfFromURL(url); }, 60000));
    EXPECT_FALSE(pdf);
    std::optional<QByteArray> local;
    ASSERT_TRUE(testsupport::runOnWorker(
        [&] { local = renderer->pdfFromURL(QUrl(QStringLiteral("file:///etc/hostname"))); }, 60000));
    EXPECT_FALSE(local);
}

// A folder of mixed files: one document for each file that can be imported, a clear message for
// each other, and nothing half-made.
TEST_F(ImportRenderingTest, MixedFolderGivesOneDocumentPerImportableFile)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray pdf = textPDF("Rechnung 1 Betrag 10.00");
    const QByteArray attached = textPDF("Rechnung 2 Betrag 20.00");
    writeFile(QStringLiteral("mixed/a.pdf"), pdf);
    writeFile(QStringLiteral("mixed/page.html"),
              "<html><head></head><body><p>Rechnung 3 Betrag 30.00</p></body></html>");
    writeFile(QStringLiteral("mixed/with-pdf.eml"),
              eml("Ihre Rechnung", "<p>siehe Anhang</p>", "rechnung-2.pdf", attached));
    writeFile(QStringLiteral("mixed/body.eml"),
              eml("Bestellung", "<html><head></head><body><p>Bestellung 4</p></body></html>"));
    writeFile(QStringLiteral("mixed/photo.jpg"), photoOfText("Rechnung 5 Betrag 50.00"));
    writeFile(QStringLiteral("mixed/broken.jpg"),
              QByteArray::fromHex("ffd8ffe000104a464946000101") + QByteArray(64, '\0'));
    writeFile(QStringLiteral("mixed/notes.txt"), "just text");
    writeFile(QStringLiteral("mixed/empty.pdf"), QByteArray());
    writeFile(QStringLiteral("mixed/cut.pdf"), pdf.left(pdf.size() / 2));
    writeFile(QStringLiteral("mixed/.hidden.pdf"), textPDF("hidden"));

    auto session = importBatch({QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("mixed")))});
    QStringList titles;
    for (DocumentSchema* doc : documents(*library)) {
        titles.append(doc->title());
        EXPECT_FALSE(doc->flagValue(QStringLiteral("busy")).value_or(true)) << doc->title().toStdString();
        const auto stored = doc->zqAssetData();
        ASSERT_TRUE(stored) << doc->title().toStdString();
        EXPECT_TRUE(stored->startsWith("%PDF-")) << doc->title().toStdString();
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Bestellung"), QStringLiteral("a.pdf"), QStringLiteral("page.html"),
                                   QStringLiteral("photo.jpg"), QStringLiteral("rechnung-2.pdf")}));
    QStringList errors = session->errorMessages();
    errors.sort();
    EXPECT_EQ(errors, (QStringList{QStringLiteral("broken.jpg: Unsupported file type"),
                                   QStringLiteral("cut.pdf: The PDF file is damaged or incomplete"),
                                   QStringLiteral("empty.pdf: File has no content"),
                                   QStringLiteral("notes.txt: Unsupported file type")}));
    EXPECT_EQ(session->importCount(), 5);
    EXPECT_EQ(questions->shownErrors.size(), 4);
    // The photo became a searchable PDF; the photo itself is the original.
    for (DocumentSchema* doc : documents(*library))
        if (doc->title() == u"photo.jpg") {
            EXPECT_TRUE(doc->flagValue(QStringLiteral("ocr")).value_or(false));
            EXPECT_TRUE(doc->zqAssetOriginalData().value_or(QByteArray()).startsWith("\xff\xd8"));
        }

    // The e-mail keeps the message as its original and its attachment as its PDF.
    for (DocumentSchema* doc : documents(*library))
        if (doc->title() == u"rechnung-2.pdf") {
            EXPECT_EQ(doc->zqAssetData(), attached);
            EXPECT_TRUE(doc->zqAssetOriginalData().value_or(QByteArray()).contains("Message-ID: <4711@example.org>"));
            EXPECT_EQ(doc->stringValue(QStringLiteral("urlString")), QStringLiteral("mid:4711@example.org"));
        }
    library->close();
}

// The web engine's own code frees some objects through a base of another size; that is its
// business, not this program's. Its libraries keep a few strings to the end; the slow unwinder
// finds the library that made them, so that the suppressions of system libraries apply.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
}

// An e-mail becomes its first PDF attachment, or in the alternative mode its rendered body; one
// with neither an attachment nor an HTML body fails with the e-mail message.
TEST_F(ImportRenderingTest, EmailsByTheirContent)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray first = textPDF("Rechnung Nummer 7");
    QByteArray two = eml("Zwei Anhaenge", "<p>body</p>", "erste.pdf", first);
    two.replace("--b1--\r\n",
                "--b1\r\nContent-Type: application/pdf; name=\"zweite.pdf\"\r\nContent-Disposition: attachment; "
                "filename=\"zweite.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    + textPDF("Rechnung Nummer 8").toBase64() + "\r\n--b1--\r\n");
    const QString twoPath = writeFile(QStringLiteral("two.eml"), two);
    const QString plain =
        writeFile(QStringLiteral("plain.eml"),
                  "Subject: Nur Text\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nHallo\r\n");

    auto session = importBatch({QUrl::fromLocalFile(twoPath), QUrl::fromLocalFile(plain)});
    EXPECT_EQ(session->importCount(), 2);
    EXPECT_TRUE(session->errorMessages().isEmpty()) << session->errorMessages().join(u'\n').toStdString();
    DocumentSchema* text = nullptr;
    DocumentSchema* doc = nullptr;
    for (DocumentSchema* imported : documents(*library))
        (imported->title() == u"Nur Text" ? text : doc) = imported;
    ASSERT_TRUE(text);
    EXPECT_TRUE(pdfText(*text->zqAssetData()).contains(QStringLiteral("Hallo")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title(), QStringLiteral("erste.pdf"));
    EXPECT_EQ(doc->zqAssetData(), first);

    auto alternative = std::make_shared<QYImportSession>();
    alternative->isAltMode = true;
    alternative->selectAfterImport = false;
    questions->importDuplicate = true;
    importBatch({QUrl::fromLocalFile(twoPath)}, alternative);
    ASSERT_EQ(alternative->importCount(), 1);
    auto* body = document(*library, alternative->importedUIDs().value(0));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->title(), QStringLiteral("Zwei Anhaenge"));
    EXPECT_TRUE(pdfText(*body->zqAssetData()).contains(QStringLiteral("body")));
    library->close();
}

// A mail whose body shows its logo by reference is the body, rendered; a plain-text mail with an
// attachment the import does not read is its body; a mail with neither says so.
TEST_F(ImportRenderingTest, EmailsWithInlineLogosOrAttachmentsTheImportDoesNotRead)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray logo = photoOfText("ACME");
    const QByteArray withLogo =
        "Subject: Ihre Rechnung 4711\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html><head></head><body><img src=\"cid:logo@acme\">"
        "<p>Rechnungsbetrag 119,00 EUR</p></body></html>\r\n"
        "--b1\r\nContent-Type: image/jpeg\r\nContent-ID: <logo@acme>\r\nContent-Disposition: inline; "
        "filename=\"logo.jpg\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + logo.toBase64() + "\r\n--b1--\r\n";
    const QByteArray textWithOdt =
        "Subject: Rechnung als Textdokument\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; "
        "boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nGuten Tag, Betrag 42,00 EUR\r\n"
        "--b1\r\nContent-Type: application/vnd.oasis.opendocument.text\r\nContent-Disposition: attachment; "
        "filename=\"rechnung.odt\"\r\n\r\nPK\r\n--b1--\r\n";
    const QByteArray onlyOdt =
        "Subject: Nur Anhang\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: application/vnd.oasis.opendocument.text\r\nContent-Disposition: attachment; "
        "filename=\"rechnung.odt\"\r\n\r\nPK\r\n--b1--\r\n";
    auto session = importBatch({QUrl::fromLocalFile(writeFile(QStringLiteral("logo.eml"), withLogo)),
                                QUrl::fromLocalFile(writeFile(QStringLiteral("odt.eml"), textWithOdt)),
                                QUrl::fromLocalFile(writeFile(QStringLiteral("only.eml"), onlyOdt))});
    EXPECT_EQ(session->importCount(), 2);
    EXPECT_EQ(session->errorMessages(), QStringList{QStringLiteral("Nur Anhang: Unsupported file type")});
    QHash<QString, QString> textByTitle;
    for (DocumentSchema* doc : documents(*library))
        textByTitle.insert(doc->title(), pdfText(doc->zqAssetData().value_or(QByteArray())));
    EXPECT_EQ(textByTitle.keys().size(), 2);
    EXPECT_TRUE(
        textByTitle.value(QStringLiteral("Ihre Rechnung 4711")).contains(QStringLiteral("Rechnungsbetrag 119,00 EUR")));
    EXPECT_TRUE(
        textByTitle.value(QStringLiteral("Rechnung als Textdokument")).contains(QStringLiteral("Betrag 42,00 EUR")));
    library->close();
}

// Pages over the web engine's 2 MB for data are rendered all the same, from a text and from bytes.
TEST_F(ImportRenderingTest, PagesOverTwoMegabytesAreRendered)
{
    const QByteArray filler = "<!-- " + QByteArray(3 * 1024 * 1024, 'x') + " -->";
    const QByteArray html = "<html><body><h1>Rechnung 4711 \xC3\xBC</h1>" + filler + "</body></html>";
    std::optional<QByteArray> fromData;
    std::optional<QByteArray> fromText;
    ASSERT_TRUE(testsupport::runOnWorker(
        [&] {
            fromData = renderer->pdfFromData(html);
            fromText = renderer->pdfFromHTML(QString::fromUtf8(html));
        },
        90000));
    ASSERT_TRUE(fromData);
    ASSERT_TRUE(fromText);
    EXPECT_TRUE(pdfText(*fromData).contains(QStringLiteral("Rechnung 4711 \u00FC")));
    EXPECT_TRUE(pdfText(*fromText).contains(QStringLiteral("Rechnung 4711 \u00FC")));
    // The page files are gone again.
    ASSERT_TRUE(privateTemporaryFolder());
    EXPECT_TRUE(testsupport::pumpUntil(
        [] { return QDir(*privateTemporaryFolder()).entryList({QStringLiteral("page-*")}, QDir::Files).isEmpty(); }));
}

// A web page reaches its own server but none of this computer or its network: neither a local
// name nor a local address, whatever the sub-resource.
TEST_F(ImportRenderingTest, WebPagesReachNoLocalServices)
{
    CountingServer local;
    const QByteArray port = QByteArray::number(local.server.serverPort());
    const QByteArray page = "<html><body><h1>Rechnung 4711</h1><img src=\"http://localhost:" + port
                            + "/a.png\"><iframe src=\"http://localhost:" + port
                            + "/frame\"></iframe><link rel=\"stylesheet\" href=\"http://[::ffff:7f00:1]:" + port
                            + "/s.css\"></body></html>";
    Answering site("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
                   + "\r\n\r\n" + page);
    // The page's own server stands for one outside.
    renderer->allowedLocalHosts = QStringList{QStringLiteral("127.0.0.1")};
    std::optional<QByteArray> pdf;
    ASSERT_TRUE(testsupport::runOnWorker([&] { pdf = renderer->pdfFromURL(site.url()); }, 60000));
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdfText(*pdf).contains(QStringLiteral("Rechnung 4711")));
    testsupport::pumpFor(100);
    EXPECT_EQ(local.connections, 0);
    EXPECT_GE(renderer->refusedRequests(), 3);

    // Without the user's leave the local server itself is not rendered.
    renderer->allowedLocalHosts = QStringList();
    const int asked = site.connections;
    std::optional<QByteArray> refused;
    ASSERT_TRUE(testsupport::runOnWorker([&] { refused = renderer->pdfFromURL(site.url()); }, 60000));
    EXPECT_FALSE(refused);
    EXPECT_EQ(site.connections, asked);
}

// What the engine looks up itself is checked too: a name that resolves to this computer (as the
// computer's own name does in /etc/hosts) and a redirect of an allowed host to a local address
// reach no local service, and what such a service would answer is not in the PDF.
TEST_F(ImportRenderingTest, NamesAndRedirectsToLocalServicesAreRefused)
{
    RoutingServer secret({{"/secret", htmlAnswer("<p>SECRETANSWER</p>")}});
    const QString ownName = QHostInfo::localHostName().toLower();
    bool ownNameIsLocal = false;
    for (const QHostAddress& address : QHostInfo::fromName(ownName).addresses())
        ownNameIsLocal = ownNameIsLocal || LocalDestinations::isLocalAddress(address);
    RoutingServer site;
    QByteArray frames = "<iframe src=\"http://localhost:" + site.port() + "/hop\"></iframe>";
    if (ownNameIsLocal && ownName != u"localhost")
        frames += "<iframe src=\"http://" + ownName.toUtf8() + ":" + secret.port() + "/secret\"></iframe>";
    else
        std::printf("the computer's own name %s is not local here: its case is left out\n", qPrintable(ownName));
    site.answer("/invoice", htmlAnswer("<html><body><h1>Rechnung 4711</h1>" + frames + "</body></html>"));
    site.answer("/hop", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + secret.port()
                            + "/secret\r\nContent-Length: 0\r\n\r\n");
    // The page's own server stands for one outside: the user allowed it by its name only.
    renderer->allowedLocalHosts = QStringList{QStringLiteral("localhost")};
    std::optional<QByteArray> pdf;
    ASSERT_TRUE(testsupport::runOnWorker(
        [&] {
            pdf =
                renderer->pdfFromURL(QUrl(QStringLiteral("http://localhost:%1/invoice").arg(site.server.serverPort())));
        },
        60000));
    ASSERT_TRUE(pdf);
    const QString text = pdfText(*pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Rechnung 4711"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SECRETANSWER")));
    testsupport::pumpFor(100);
    EXPECT_EQ(secret.connections, 0);
    EXPECT_GE(site.connections, 2); // the page and the redirecting frame
}

// A page that never ends is dropped once its rendering outgrows the limit, long before the time
// limits would end it, and gives no PDF.
TEST_F(ImportRenderingTest, EndlessPageIsDroppedAtTheSizeLimit)
{
    QTcpServer endless;
    ASSERT_TRUE(endless.listen(QHostAddress::LocalHost));
    const QByteArray chunk = "<div>" + QByteArray(1024 * 1024, 'y') + "</div>\n";
    QObject::connect(&endless, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = endless.nextPendingConnection()) {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>");
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
                if (socket->bytesToWrite() < chunk.size())
                    socket->write(chunk);
            });
        }
    });
    renderer->allowedLocalHosts = QStringList{QStringLiteral("127.0.0.1")};
    renderer->maxRenderBytes = 400LL * 1024 * 1024;
    renderer->loadTimeoutMs = 600'000;
    renderer->totalTimeoutMs = 600'000;
    std::optional<QByteArray> pdf;
    ASSERT_TRUE(testsupport::runOnWorker(
        [&] { pdf = renderer->pdfFromURL(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(endless.serverPort()))); },
        120000));
    EXPECT_FALSE(pdf);
}

// A message whose subject is a megabyte long: its title and its failure show a line of it.
TEST_F(ImportRenderingTest, LongSubjectIsCutInTheFailure)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString path = writeFile(QStringLiteral("long.eml"), "Subject: " + QByteArray(1024 * 1024, 'S')
                                                                   + "\r\nMIME-Version: 1.0\r\nContent-Type: "
                                                                     "text/plain\r\n\r\nHallo\r\n");
    auto session = importBatch({QUrl::fromLocalFile(path)});
    // Whether a plain-text body is imported or refused, the subject shows cut.
    ASSERT_EQ(session->errorMessages().size() + session->importCount(), 1);
    for (const QString& message : session->errorMessages()) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("SSSS")));
        EXPECT_LT(message.size(), 1000);
    }
    if (auto* doc = document(*library, session->importedUIDs().value(0))) {
        EXPECT_LE(doc->title().size(), 500);
    }
    library->close();
}

int main(int argc, char** argv)
{
    if (!testsupport::TestFolders::setUp())
        return 1;
    int result = 0;
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QGuiApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
        ScopedService<Trash> trash(std::make_shared<testsupport::FolderTrash>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // The recognition engines live with the pool's threads: they end with them, here.
        Executor::recognition().waitForDone();
        UserDefaults::standard().synchronize();
    }
    testsupport::TestFolders::tearDown();
    testsupport::checkLeaksBeforeExit();
    return result;
}
