#include "library/zqWebServer.h"
#include "library/WebServerAssetSource.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <optional>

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

// A client that speaks HTTP by hand, for clients that misbehave. Every wait has a safety limit of
// a few seconds, so that a server that never answers fails the test instead of hanging it.
class RawClient
{
public:
    struct Answer
    {
        int status = 0;
        std::string head;
        std::string body;
        bool closes() const { return head.find("\r\nConnection: close\r\n") != std::string::npos; }
    };

    explicit RawClient(qint64 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval safety{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &safety, sizeof safety);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &safety, sizeof safety);
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    int fd() const { return m_fd; }
    bool connected() const { return m_connected; }

    bool send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Reads one answer with a Content-Length body; nothing when the connection ends first.
    std::optional<Answer> readAnswer()
    {
        size_t end = 0;
        while ((end = m_in.find("\r\n\r\n")) == std::string::npos)
            if (!receive())
                return std::nullopt;
        Answer answer;
        answer.head = m_in.substr(0, end + 4);
        m_in.erase(0, end + 4);
        answer.status = std::atoi(answer.head.c_str() + 9);
        size_t length = 0;
        if (const auto at = answer.head.find("\r\nContent-Length: "); at != std::string::npos)
            length = std::stoul(answer.head.substr(at + 18));
        while (m_in.size() < length)
            if (!receive())
                return std::nullopt;
        answer.body = m_in.substr(0, length);
        m_in.erase(0, length);
        return answer;
    }

    // True when the server closes the connection (after whatever it still sends) within the
    // safety limit.
    bool waitForClose()
    {
        for (;;) {
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return true;
            if (n < 0)
                return false;
        }
    }

private:
    bool receive()
    {
        char buffer[16 * 1024];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_in.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    bool m_connected = false;
    std::string m_in;
};

// A request head with a Host header that the server accepts.
std::string requestHead(const std::string& method, const std::string& target, qint64 port,
                        const std::string& headers = {})
{
    return method + " " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n" + headers + "\r\n";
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
        library->add(kDoc, package + QStringLiteral("/assets/c1/1/1.dat"),
                     package + QStringLiteral("/assets/c1/1/2.dat"));
        startServer(zqWebServer::Options());
    }

    void startServer(const zqWebServer::Options& options)
    {
        server.reset();
        server = std::make_unique<zqWebServer>(library, options);
        ASSERT_GT(server->port(), 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", static_cast<int>(server->port()));
    }

    // Time limits no test waits for: whatever a test sees happens without them.
    static zqWebServer::Options patientOptions()
    {
        zqWebServer::Options options;
        options.idleTimeout = options.requestTimeout = options.writeTimeout = std::chrono::minutes(5);
        return options;
    }

    // A request that is inside the server: its head was read (the server asked for the body).
    std::unique_ptr<RawClient> requestInProgress() const
    {
        auto raw = std::make_unique<RawClient>(server->port());
        EXPECT_TRUE(raw->send(requestHead("GET", "/?token=" + token(), server->port(),
                                          "Content-Length: 10\r\nExpect: 100-continue\r\n")));
        const auto interim = raw->readAnswer();
        EXPECT_TRUE(interim && interim->status == 100);
        return raw;
    }

    // Path and query of a URL the server handed out, for the client.
    static std::string target(const QString& url)
    {
        const QUrl u(url);
        return (u.path() + (u.hasQuery() ? QLatin1Char('?') + u.query(QUrl::FullyEncoded) : QString())).toStdString();
    }
    std::string token() const
    {
        return QUrlQuery(QUrl(server->rootURL())).queryItemValue(zqWebServer::tokenParameter()).toStdString();
    }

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

TEST_F(WebServerTest, AssetRouteServesPdfAndOriginal)
{
    auto res = client->Get(target(server->assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "%PDF-1.7 document");
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");

    // The value of "original" does not matter.
    for (const char* value : {"true", "x", ""}) {
        res = client->Get(
            ("/asset/" + kDoc.toStdString() + "?token=" + token() + "&original=" + std::string(value)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "PNG original") << value;
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    }
}

TEST_F(WebServerTest, MethodsThatWouldChangeSomethingAreNotAllowed)
{
    const std::string asset = target(server->assetURL(kDoc, true));
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
        RawClient raw(server->port());
        ASSERT_TRUE(raw.send(requestHead(method, asset, server->port(), "Content-Length: 4\r\n") + "body"));
        auto answer = raw.readAnswer();
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->status, 405) << method;
        EXPECT_TRUE(answer->body.empty()) << method;
        EXPECT_NE(answer->head.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << method;
        // The body was read: the connection goes on.
        ASSERT_TRUE(raw.send(requestHead("GET", asset, server->port())));
        answer = raw.readAnswer();
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->body, "PNG original") << method;
    }
    // A refused request stays a 404, whatever its method.
    const auto res = client->Post("/asset/" + kDoc.toStdString(), "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST_F(WebServerTest, MalformedHeadsAndLengthsAre400)
{
    const std::string root = target(server->rootURL());
    const std::string port = std::to_string(server->port());
    const std::string host = "Host: localhost:" + port + "\r\n";
    struct Case
    {
        const char* why;
        std::string request;
        int status;
    } cases[] = {
        {"a NUL in the Host header",
         "GET " + root + " HTTP/1.1\r\nHost: localhost:" + port + std::string(1, '\0') + "x\r\n\r\n", 400},
        {"a NUL in another header",
         "GET " + root + " HTTP/1.1\r\n" + host + "X-A: a" + std::string(1, '\0') + "\r\n\r\n", 400},
        {"a bare CR in a header", "GET " + root + " HTTP/1.1\r\n" + host + "X-A: a\rb\r\n\r\n", 400},
        {"a folded header line", "GET " + root + " HTTP/1.1\r\n" + host + "X-A: a\r\n b\r\n\r\n", 400},
        {"a length of 2^64", "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: 18446744073709551616\r\n\r\n",
         400},
        {"a length far beyond 2^64",
         "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: " + std::string(40, '9') + "\r\n\r\n", 400},
        {"a negative length", "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400},
        {"two lengths", "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         400},
        {"a length and chunks",
         "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         400},
        {"an unknown coding", "GET " + root + " HTTP/1.1\r\n" + host + "Transfer-Encoding: gzip\r\n\r\n", 400},
        {"a broken chunk size", "GET " + root + " HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\nzz\r\n\r\n",
         400},
        {"the largest length", "GET " + root + " HTTP/1.1\r\n" + host + "Content-Length: 18446744073709551615\r\n\r\n",
         413},
        {"another version", "GET " + root + " HTTP/2.0\r\n" + host + "\r\n", 400},
        {"HTTP/1.0", "GET " + root + " HTTP/1.0\r\n" + host + "\r\n", 200},
    };
    for (const auto& c : cases) {
        RawClient raw(server->port());
        ASSERT_TRUE(raw.send(c.request)) << c.why;
        const auto answer = raw.readAnswer();
        ASSERT_TRUE(answer) << c.why;
        EXPECT_EQ(answer->status, c.status) << c.why;
        if (c.status != 200) {
            EXPECT_TRUE(answer->closes()) << c.why;
            EXPECT_TRUE(raw.waitForClose()) << c.why;
        }
    }
}

TEST_F(WebServerTest, FailuresAnswer404WithEmptyBodyAndLogTheReason)
{
    const QString other = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz");
    library->add(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaa"),
                 package + QStringLiteral("/assets/c1/1/1.dat")); // no original
    library->add(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbb"),
                 package + QStringLiteral("/assets/c1/1/9.dat")); // file missing
    struct Case
    {
        QString url;
        QString logLine;
    } cases[] = {
        {server->assetURL(other, false), QStringLiteral("Document not found for UID: ") + other},
        {server->assetURL(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaa"), true),
         QStringLiteral("Asset data not found for document UID: aaaa")},
        {server->assetURL(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbb"), false),
         QStringLiteral("Asset data not found for document UID: bbbb")},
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
    for (const std::string& path :
         std::vector<std::string>{asset, asset + "?token=", asset + "?token=" + wrong, asset + "?original=" + token(),
                                  std::string("/"), "/?token=" + wrong}) {
        const auto res = client->Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_TRUE(res->body.empty()) << path;
    }

    const std::string good = target(server->assetURL(kDoc, false));
    const std::string port = std::to_string(server->port());
    for (const std::string& host : std::vector<std::string>{"evil.example:" + port, "127.0.0.1", "localhost:1",
                                                            "127.0.0.1.evil.example:" + port}) {
        testsupport::LogCapture log;
        const auto res = client->Get(good.c_str(), httplib::Headers{{"Host", host}});
        ASSERT_TRUE(res) << host;
        EXPECT_EQ(res->status, 404) << host;
        EXPECT_TRUE(log.contains(QStringLiteral("foreign host"), MuraLog::Warning)) << host;
    }
    for (const std::string& host :
         std::vector<std::string>{"localhost:" + port, "LocalHost:" + port, "127.0.0.1:" + port}) {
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
        {"a FIFO inside", package + QStringLiteral("/assets/c1/1/5.dat")},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(package + QStringLiteral("/assets/c1/1/5.dat")).constData(), 0600), 0);
    // A server that waits for a writer is let go at the end, so that a failure does not hang.
    const auto releaseFifo = qScopeGuard([&] {
        const int writer = ::open(QFile::encodeName(package + QStringLiteral("/assets/c1/1/5.dat")).constData(),
                                  O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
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
    ASSERT_TRUE(
        QFile::link(package + QStringLiteral("/assets/c1/1/1.dat"), package + QStringLiteral("/assets/c1/1/4.dat")));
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

TEST_F(WebServerTest, SlowAndIdleConnectionsDoNotHoldBackOthers)
{
    startServer(patientOptions());
    std::vector<std::unique_ptr<RawClient>> others;
    for (int i = 0; i < 8; ++i) {
        others.push_back(std::make_unique<RawClient>(server->port())); // idle
        others.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(others.back()->send("GET / HTTP/1.1\r\nHost: localhost\r\n")); // a head that never ends
    }
    const auto res = client->Get(target(server->assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebServerTest, ConnectionLimitClosesTheLongestIdleOrRefusesWhenAllAreBusy)
{
    zqWebServer::Options options = patientOptions();
    options.maxConnections = 3;
    startServer(options);
    const std::string good = requestHead("GET", target(server->assetURL(kDoc, false)), server->port());

    RawClient first(server->port());
    RawClient second(server->port());
    const auto busy = requestInProgress();
    // A fourth connection takes the place of the one idle the longest.
    RawClient fourth(server->port());
    ASSERT_TRUE(fourth.send(good));
    auto answer = fourth.readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(first.waitForClose());
    ASSERT_TRUE(second.send(good));
    answer = second.readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);

    // With every connection inside a request, a new one is closed at once; the others go on.
    options.maxConnections = 2;
    startServer(options);
    const auto one = requestInProgress();
    const auto two = requestInProgress();
    RawClient refused(server->port());
    refused.send(good);
    EXPECT_FALSE(refused.readAnswer());
    ASSERT_TRUE(one->send("0123456789"));
    answer = one->readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

TEST_F(WebServerTest, RequestsAndIdleConnectionsEndAfterTheirTimeLimits)
{
    zqWebServer::Options options;
    options.idleTimeout = std::chrono::milliseconds(100);
    options.requestTimeout = std::chrono::milliseconds(300);
    startServer(options);

    RawClient idle(server->port());
    EXPECT_TRUE(idle.waitForClose());

    // The request's limit holds for the whole of it, however often the client sends a little.
    RawClient slow(server->port());
    ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\n"));
    bool closedByServer = false;
    for (int line = 0; line < 200 && !closedByServer; ++line) {
        pollfd p{slow.fd(), POLLIN, 0};
        closedByServer = ::poll(&p, 1, 25) > 0 || !slow.send("X-Slow: " + std::to_string(line) + "\r\n");
    }
    EXPECT_TRUE(closedByServer);
    EXPECT_TRUE(slow.waitForClose());

    const auto res = client->Get(target(server->assetURL(kDoc, false)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(WebServerTest, StopEndsOpenConnectionsAtOnce)
{
    startServer(patientOptions());
    RawClient idle(server->port());
    RawClient partial(server->port());
    ASSERT_TRUE(partial.send("GET / HTTP/1.1\r\nHost: loc"));
    const auto inRequest = requestInProgress();
    RawClient kept(server->port());
    ASSERT_TRUE(kept.send(requestHead("GET", target(server->rootURL()), server->port())));
    ASSERT_TRUE(kept.readAnswer());

    EXPECT_TRUE(testsupport::runOnWorker([&] { server->stop(); }));
    for (RawClient* c : {&idle, &partial, inRequest.get(), &kept})
        EXPECT_TRUE(c->waitForClose());
}

TEST_F(WebServerTest, OneConnectionCarriesManyRequests)
{
    const std::string good = requestHead("GET", target(server->assetURL(kDoc, false)), server->port());
    RawClient raw(server->port());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(raw.send(good)) << i;
        const auto answer = raw.readAnswer();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->status, 200);
        EXPECT_FALSE(answer->closes()) << i;
    }
    // Requests sent together are answered in turn.
    ASSERT_TRUE(raw.send(good + good + good));
    for (int i = 0; i < 3; ++i) {
        const auto answer = raw.readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, "%PDF-1.7 document");
    }

    zqWebServer::Options options;
    options.requestsPerConnection = 3;
    startServer(options);
    const std::string next = requestHead("GET", target(server->assetURL(kDoc, false)), server->port());
    RawClient limited(server->port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(limited.send(next));
        const auto answer = limited.readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->closes(), i == 2) << i;
    }
    EXPECT_TRUE(limited.waitForClose());

    // After a request that cannot be read, where the next one begins is unknown.
    RawClient garbled(server->port());
    ASSERT_TRUE(garbled.send("NOT HTTP AT ALL\r\n\r\n" + next));
    const auto answer = garbled.readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_FALSE(garbled.readAnswer());
}

// Sends `head` and `body` while reading whatever the server answers, until it closes the
// connection or has answered once the body is sent; a server that stops reading ends the sending.
// The answer's status, 0 for none.
int sendWhileListening(qint64 port, const std::string& head, const std::string& body, bool* sentAll = nullptr)
{
    RawClient raw(port);
    const std::string out = head + body;
    size_t sent = 0;
    bool sending = true;
    std::string in;
    for (;;) {
        pollfd p{raw.fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::recv(raw.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            in.append(buffer, static_cast<size_t>(n));
            if (!sending && in.find("\r\n\r\n") != std::string::npos)
                break;
        } else if (p.revents & POLLOUT) {
            const ssize_t n = ::send(raw.fd(), out.data() + sent, std::min<size_t>(out.size() - sent, 64 * 1024),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
            sending = sent < out.size() && (n >= 0 || errno == EAGAIN);
        }
    }
    if (sentAll)
        *sentAll = sent == out.size();
    return in.starts_with("HTTP/1.1 ") ? std::atoi(in.c_str() + 9) : 0;
}

std::string chunked(const std::string& body, size_t chunk)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += chunk) {
        const std::string part = body.substr(at, chunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST_F(WebServerTest, RequestBodiesAreBoundedHoweverTheyAreSent)
{
    const std::string root = target(server->rootURL());
    const qint64 port = server->port();
    const QByteArray packed = qCompress(QByteArray(4 * 1024 * 1024, 'x')).mid(4); // a zlib stream
    std::string manyHeaders;
    for (int i = 0; i < 200; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
    struct Case
    {
        const char* why;
        std::string head;
        std::string body;
        int status;
    } cases[] = {
        {"chunked, far beyond the limit", requestHead("GET", root, port, "Transfer-Encoding: chunked\r\n"),
         chunked(std::string(32 * 1024 * 1024, 'b'), 64 * 1024), 400},
        {"chunked, just beyond the limit", requestHead("GET", root, port, "Transfer-Encoding: chunked\r\n"),
         chunked(std::string(64 * 1024 + 1, 'b'), 1000), 413},
        {"declared length beyond the limit", requestHead("GET", root, port, "Content-Length: 1048576\r\n"),
         std::string(1024 * 1024, 'b'), 413},
        {"packed body",
         requestHead("GET", root, port,
                     "Content-Encoding: deflate\r\nContent-Length: " + std::to_string(packed.size()) + "\r\n"),
         packed.toStdString(), 415},
        {"endless headers", requestHead("GET", root, port, manyHeaders), {}, 400},
        {"small chunked body", requestHead("GET", root, port, "Transfer-Encoding: chunked\r\n"),
         chunked(std::string(3000, 'b'), 1000), 200},
        {"no length at all", requestHead("GET", root, port), {}, 200},
    };
    for (const auto& c : cases) {
        bool sentAll = false;
        EXPECT_EQ(sendWhileListening(port, c.head, c.body, &sentAll), c.status) << c.why;
        if (c.body.size() > 16 * 1024 * 1024) {
            EXPECT_FALSE(sentAll) << c.why << ": the server read on";
        }
    }
}

TEST_F(WebServerTest, LargeFilesAreSentInPiecesAndWhole)
{
    QByteArray content;
    for (int i = 0; content.size() < 200 * 1024 + 7; ++i)
        content += QByteArray::number(i) + ' ';
    writeFile(package + QStringLiteral("/assets/c1/1/7.dat"), content);
    library->add(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbb7"), package + QStringLiteral("/assets/c1/1/7.dat"));
    const std::string url = target(server->assetURL(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbb7"), false));

    auto res = client->Get(url.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(QByteArray::fromStdString(res->body), content);
    res = client->Head(url.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(content.size()));
    EXPECT_TRUE(res->body.empty());
    const qsizetype size = content.size();
    struct Case
    {
        std::string range;
        int status;
        QByteArray body;
        std::string contentRange;
    } cases[] = {
        {"bytes=70000-70009", 206, content.mid(70000, 10), "bytes 70000-70009/" + std::to_string(size)},
        {"bytes=-5", 206, content.right(5),
         "bytes " + std::to_string(size - 5) + "-" + std::to_string(size - 1) + "/" + std::to_string(size)},
        {"bytes=" + std::to_string(size - 3) + "-", 206, content.right(3),
         "bytes " + std::to_string(size - 3) + "-" + std::to_string(size - 1) + "/" + std::to_string(size)},
        {"bytes=" + std::to_string(size - 2) + "-99999999", 206, content.right(2),
         "bytes " + std::to_string(size - 2) + "-" + std::to_string(size - 1) + "/" + std::to_string(size)},
        {"bytes=" + std::to_string(size) + "-", 416, {}, "bytes */" + std::to_string(size)},
        {"bytes=0-1,5-6", 200, content, ""}, // several ranges: the whole file
        {"lines=1-2", 200, content, ""},
    };
    for (const auto& c : cases) {
        res = client->Get(url.c_str(), httplib::Headers{{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(QByteArray::fromStdString(res->body), c.body) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
    }
}

TEST_F(WebServerTest, ServesDocumentTypesAsSuchAndAnythingElseAsBytes)
{
    struct Case
    {
        QString recorded;
        std::string served;
    } cases[] = {
        {QStringLiteral("application/pdf"), "application/pdf"},
        {QStringLiteral("image/png"), "image/png"},
        {QStringLiteral("Image/JPEG"), "image/jpeg"},
        {QStringLiteral("image/jpg"), "image/jpeg"},
        {QStringLiteral("image/tiff"), "image/tiff"},
        {QStringLiteral("application/xml"), "application/xml"},
        {QStringLiteral("text/xml; charset=utf-8"), "text/xml"},
        {QStringLiteral("text/html"), "application/octet-stream"},
        {QStringLiteral("image/svg+xml"), "application/octet-stream"},
        {QStringLiteral("application/xhtml+xml"), "application/octet-stream"},
        {QStringLiteral("text/javascript"), "application/octet-stream"},
        {QStringLiteral("application/pdf\r\nX-Injected: 1"), "application/octet-stream"},
        {QString(), "application/octet-stream"},
    };
    for (const auto& c : cases) {
        library->add(kDoc, package + QStringLiteral("/assets/c1/1/1.dat"),
                     package + QStringLiteral("/assets/c1/1/2.dat"), c.recorded);
        const auto res = client->Get(target(server->assetURL(kDoc, true)).c_str());
        ASSERT_TRUE(res) << c.recorded.toStdString();
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.served) << c.recorded.toStdString();
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_FALSE(res->has_header("X-Injected"));
        // XML is shown with its scripts; they are kept from running.
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), c.served.ends_with("/xml") ? "sandbox" : "")
            << c.recorded.toStdString();
    }
}

TEST(WebServerURLTest, URLsNameLocalhostAndCarryTheToken)
{
    zqWebServer server(std::weak_ptr<WebServerAssetSource>{});
    const QString prefix = QStringLiteral("http://localhost:%1/asset/abc?token=").arg(server.port());
    EXPECT_TRUE(server.assetURL(QStringLiteral("abc"), false).startsWith(prefix));
    EXPECT_TRUE(server.assetURL(QStringLiteral("abc"), true).endsWith(QStringLiteral("&original=true")));
    EXPECT_EQ(zqWebServer::assetURL(nullptr, QStringLiteral("abc"), true),
              QStringLiteral("http://localhost:0/asset/abc?original=true"));
    EXPECT_EQ(zqWebServer::assetURL(nullptr, QStringLiteral("abc"), false),
              QStringLiteral("http://localhost:0/asset/abc"));
}

} // namespace
