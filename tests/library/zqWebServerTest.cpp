#include "library/WebServerAssetSource.h"
#include "library/zqWebServer.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

namespace {

// A library with a package folder and a table of documents.
class FakeLibrary : public WebServerAssetSource
{
public:
    explicit FakeLibrary(QString package) : m_package(std::move(package)) {}

    void add(const QString& uid, const QString& pdfPath, const QString& originalPath = {},
             const QString& originalType = QStringLiteral("image/png"))
    {
        std::lock_guard lock(m_mutex);
        m_docs[uid] = {pdfPath, originalPath, originalType};
    }
    void setNoContext(bool on) { m_noContext = on; }

    QString packagePath() const override { return m_package; }
    Asset assetForUID(const QString& uid, bool original) override
    {
        if (m_noContext)
            return {Status::NoContext, {}, {}};
        std::lock_guard lock(m_mutex);
        const auto it = m_docs.constFind(uid);
        if (it == m_docs.constEnd())
            return {Status::DocumentNotFound, {}, {}};
        if (original)
            return it->original.isEmpty() ? Asset{Status::AssetNotFound, {}, {}}
                                          : Asset{Status::Found, it->original, it->originalType};
        return {Status::Found, it->pdf, QStringLiteral("application/pdf")};
    }

private:
    struct Doc
    {
        QString pdf, original, originalType;
    };
    QString m_package;
    std::mutex m_mutex;
    QMap<QString, Doc> m_docs;
    bool m_noContext = false;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString kDoc = QStringLiteral("0123456789abcdefghjkmnpqrt");

class WebServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        package = root.filePath(QStringLiteral("Lib.papyrant"));
        writeFile(package + QStringLiteral("/assets/c1/1/1.dat"), "%PDF-1.7 document");
        writeFile(package + QStringLiteral("/assets/c1/1/2.dat"), "PNG original");
        writeFile(root.filePath(QStringLiteral("secret.txt")), "outside the package");
        library = std::make_shared<FakeLibrary>(package);
        library->add(kDoc, package + QStringLiteral("/assets/c1/1/1.dat"), package + QStringLiteral("/assets/c1/1/2.dat"));
        server = std::make_unique<zqWebServer>(library);
        ASSERT_GT(server->port(), 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", static_cast<int>(server->port()));
    }

    // Path and query of a URL the server handed out, for the client.
    static std::string target(const QString& url)
    {
        const QUrl u(url);
        return (u.path() + (u.hasQuery() ? QLatin1Char('?') + u.query(QUrl::FullyEncoded) : QString())).toStdString();
    }
    std::string token() const { return QUrlQuery(QUrl(server->rootURL())).queryItemValue(zqWebServer::tokenParameter()).toStdString(); }

    QTemporaryDir root;
    QString package;
    std::shared_ptr<FakeLibrary> library;
    std::unique_ptr<zqWebServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(WebServerTest, RootAnswersWithTheEchoPage)
{
    const auto res = client->Get(target(server->rootURL()).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("<body>You asked for "), std::string::npos);
    EXPECT_NE(res->get_header_value("Content-Type").find("charset=utf-8"), std::string::npos);
}

TEST_F(WebServerTest, AssetRouteServesPdfAndOriginalForAnyMethod)
{
    auto res = client->Get(target(server->assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "%PDF-1.7 document");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");

    // The value of "original" does not matter, nor does the method.
    for (const char* value : {"true", "x", ""}) {
        res = client->Get(("/asset/" + kDoc.toStdString() + "?token=" + token() + "&original=" + std::string(value)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "PNG original") << value;
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    }
    res = client->Post(target(server->assetURL(kDoc, true)).c_str(), "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "PNG original");
}

TEST_F(WebServerTest, FailuresAnswer404WithEmptyBodyAndLogTheReason)
{
    const QString other = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz");
    library->add(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaa"), package + QStringLiteral("/assets/c1/1/1.dat")); // no original
    library->add(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbb"), package + QStringLiteral("/assets/c1/1/9.dat")); // file missing
    struct Case
    {
        QString url;
        QString logLine;
    } cases[] = {
        {server->assetURL(other, false), QStringLiteral("Document not found for UID: ") + other},
        {server->assetURL(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaa"), true), QStringLiteral("Asset data not found for document UID: aaaa")},
        {server->assetURL(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbb"), false), QStringLiteral("Asset data not found for document UID: bbbb")},
        {server->assetURL(QString(), false), QStringLiteral("No UID provided in request: ")},
        // Not of the identifier alphabet: never handed to the library.
        {server->assetURL(QStringLiteral("ABC%2E%2E"), false), QStringLiteral("Document not found for UID: ")},
    };
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        const auto res = client->Get(target(c.url).c_str());
        ASSERT_TRUE(res) << c.url.toStdString();
        EXPECT_EQ(res->status, 404) << c.url.toStdString();
        EXPECT_TRUE(res->body.empty());
        EXPECT_TRUE(log.contains(c.logLine, MuraLog::Error)) << c.url.toStdString();
    }

    testsupport::LogCapture log;
    library->setNoContext(true);
    const auto res = client->Get(target(server->assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_TRUE(log.contains(QStringLiteral("Library moc is nil")));
}

TEST_F(WebServerTest, RefusesWrongTokenAndForeignHost)
{
    const std::string asset = "/asset/" + kDoc.toStdString();
    std::string wrong = token();
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    for (const std::string& path : std::vector<std::string>{asset, asset + "?token=", asset + "?token=" + wrong, asset + "?original=" + token(),
                                    std::string("/"), "/?token=" + wrong}) {
        const auto res = client->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_TRUE(res->body.empty()) << path;
    }

    const std::string good = target(server->assetURL(kDoc, false));
    const std::string port = std::to_string(server->port());
    for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1", "localhost:1", "127.0.0.1.evil.example:" + port}) {
        testsupport::LogCapture log;
        const auto res = client->Get(good.c_str(), httplib::Headers{{"Host", host}});
        ASSERT_TRUE(res) << host;
        EXPECT_EQ(res->status, 404) << host;
        EXPECT_TRUE(log.contains(QStringLiteral("foreign host"), MuraLog::Warning)) << host;
    }
    for (const std::string& host : std::vector<std::string>{"localhost:" + port, "LocalHost:" + port, "127.0.0.1:" + port}) {
        const auto res = client->Get(good.c_str(), httplib::Headers{{"Host", host}});
        ASSERT_TRUE(res) << host;
        EXPECT_EQ(res->status, 200) << host;
    }
}

TEST_F(WebServerTest, ServesOnlyRegularFilesInsideThePackage)
{
    const QString secret = root.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(QFile::link(secret, package + QStringLiteral("/assets/c1/1/3.dat")));
    ASSERT_TRUE(QFile::link(root.path(), package + QStringLiteral("/assets/up")));
    struct Case
    {
        const char* why;
        QString path;
    } cases[] = {
        {"file outside", secret},
        {"dot-dot out of the package", package + QStringLiteral("/assets/../../secret.txt")},
        {"symlink inside pointing out", package + QStringLiteral("/assets/c1/1/3.dat")},
        {"through a symlinked folder", package + QStringLiteral("/assets/up/secret.txt")},
        {"a folder inside", package + QStringLiteral("/assets/c1")},
        {"the package itself", package},
        {"relative path", QStringLiteral("assets/c1/1/1.dat")},
        {"sibling with the package name as prefix", package + QStringLiteral("x/file")},
    };
    writeFile(package + QStringLiteral("x/file"), "beside the package");
    int n = 0;
    for (const auto& c : cases) {
        const QString uid = QStringLiteral("c%1").arg(n++);
        library->add(uid, c.path);
        testsupport::LogCapture log;
        const auto res = client->Get(target(server->assetURL(uid, false)).c_str());
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, 404) << c.why;
        EXPECT_TRUE(res->body.empty()) << c.why;
        EXPECT_TRUE(log.contains(QStringLiteral("Asset data not found for document UID: ") + uid)) << c.why;
    }
    // A symlink that stays inside the package is fine.
    ASSERT_TRUE(QFile::link(package + QStringLiteral("/assets/c1/1/1.dat"), package + QStringLiteral("/assets/c1/1/4.dat")));
    library->add(QStringLiteral("d1"), package + QStringLiteral("/assets/c1/1/4.dat"));
    const auto res = client->Get(target(server->assetURL(QStringLiteral("d1"), false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebServerTest, LibraryGoneAnswers404)
{
    const std::string url = target(server->assetURL(kDoc, false));
    testsupport::LogCapture log;
    library.reset();
    const auto res = client->Get(url.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_TRUE(log.contains(QStringLiteral("Library is nil"), MuraLog::Error));
}

TEST_F(WebServerTest, StoppedServerAnswersNothingAndAnotherGetsItsOwnPortAndToken)
{
    zqWebServer second(library);
    ASSERT_GT(second.port(), 0);
    EXPECT_NE(second.port(), server->port());
    EXPECT_NE(second.rootURL().section(QLatin1Char('='), 1), server->rootURL().section(QLatin1Char('='), 1));

    const std::string url = target(server->assetURL(kDoc, false));
    server->stop();
    EXPECT_FALSE(server->isRunning());
    server->stop(); // twice is harmless
    EXPECT_FALSE(client->Get(url.c_str()));

    // The first server's token does not open the second one.
    httplib::Client other("127.0.0.1", static_cast<int>(second.port()));
    auto res = other.Get(url.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = other.Get(target(second.assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(WebServerURLTest, URLsNameLocalhostAndCarryTheToken)
{
    zqWebServer server(std::weak_ptr<WebServerAssetSource>{});
    const QString prefix = QStringLiteral("http://localhost:%1/asset/abc?token=").arg(server.port());
    EXPECT_TRUE(server.assetURL(QStringLiteral("abc"), false).startsWith(prefix));
    EXPECT_TRUE(server.assetURL(QStringLiteral("abc"), true).endsWith(QStringLiteral("&original=true")));
    EXPECT_EQ(zqWebServer::assetURL(nullptr, QStringLiteral("abc"), true), QStringLiteral("http://localhost:0/asset/abc?original=true"));
    EXPECT_EQ(zqWebServer::assetURL(nullptr, QStringLiteral("abc"), false), QStringLiteral("http://localhost:0/asset/abc"));
}

} // namespace
