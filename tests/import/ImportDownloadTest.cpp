#include "import/HttpDownloader.h"
#include "import/LocalDestinations.h"

#include "support/MainLoop.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// A server on the test's main loop that answers every request with `answer` (or never).
class Server
{
public:
    explicit Server(QByteArray answer) : m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (!m_answer.isEmpty())
                        socket->write(m_answer);
                });
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    int connections = 0;

private:
    QTcpServer m_server;
    QByteArray m_answer;
};

// The test servers listen on this computer, which downloads are otherwise kept from.
const QStringList testServers{QStringLiteral("127.0.0.1")};

Download fetch(HttpDownloader& downloader, const QUrl& url)
{
    Download result;
    EXPECT_TRUE(testsupport::runOnWorker([&] { result = downloader.download(url); }, 30000));
    return result;
}

} // namespace

// Only http and https are fetched: an address of a local file or another scheme is refused
// before anything is read.
TEST(ImportDownload, OnlyWebAddressesAreFetched)
{
    HttpDownloader downloader;
    for (const char* address : {"file:///etc/hostname", "ftp://example.org/a.pdf", "data:text/plain,x", "http:///x"}) {
        const Download result = fetch(downloader, QUrl(QString::fromLatin1(address)));
        EXPECT_FALSE(result.error.isEmpty()) << address;
        EXPECT_TRUE(result.data.isEmpty()) << address;
    }
}

TEST(ImportDownload, AnswerWithItsTypeAndLimits)
{
    const QByteArray body = "%PDF-1.4 tiny";
    Server ok("HTTP/1.0 200 OK\r\nContent-Type: application/pdf; charset=x\r\nContent-Length: "
              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    HttpDownloader downloader({.allowedLocalHosts = testServers});
    const Download answer = fetch(downloader, ok.url(QStringLiteral("/a.pdf")));
    EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
    EXPECT_EQ(answer.data, body);
    EXPECT_EQ(answer.mimeType, QStringLiteral("application/pdf"));

    // Larger than the cap: refused, not read into memory.
    Server large("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'));
    HttpDownloader capped(
        {.connectTimeoutMs = 5000, .totalTimeoutMs = 10000, .maxBytes = 1000, .allowedLocalHosts = testServers});
    const Download tooLarge = fetch(capped, large.url(QStringLiteral("/big.pdf")));
    EXPECT_FALSE(tooLarge.error.isEmpty());
    EXPECT_TRUE(tooLarge.data.isEmpty());

    // A server that never answers: the time limit ends the wait.
    Server silent({});
    HttpDownloader quick(
        {.connectTimeoutMs = 300, .totalTimeoutMs = 600, .maxBytes = 1000, .allowedLocalHosts = testServers});
    const Download late = fetch(quick, silent.url(QStringLiteral("/slow.pdf")));
    EXPECT_FALSE(late.error.isEmpty());
    EXPECT_EQ(silent.connections, 1);
}

// Addresses of this computer and its network are refused, also when a server outside redirects
// there; a host the user allowed is reached.
TEST(ImportDownload, LocalServicesAreNotReached)
{
    Server local("HTTP/1.0 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 8\r\n\r\n%PDF-1.4");
    const quint16 port = static_cast<quint16>(local.url({}).port());
    HttpDownloader downloader({.allowedLocalHosts = QStringList()});
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]"),
                                QStringLiteral("2130706433")}) {
        const Download refused = fetch(downloader, QUrl(QStringLiteral("http://%1:%2/a.pdf").arg(host).arg(port)));
        EXPECT_FALSE(refused.error.isEmpty()) << host.toStdString();
        EXPECT_TRUE(refused.data.isEmpty()) << host.toStdString();
    }
    EXPECT_EQ(local.connections, 0);

    // The first server stands for one outside (the test allows it); its redirect goes to a local name.
    Server redirecting("HTTP/1.0 302 Found\r\nLocation: http://localhost:" + QByteArray::number(port)
                       + "/a.pdf\r\nContent-Length: 0\r\n\r\n");
    HttpDownloader outside({.allowedLocalHosts = testServers});
    const Download redirected = fetch(outside, redirecting.url(QStringLiteral("/start")));
    EXPECT_EQ(redirecting.connections, 1);
    EXPECT_FALSE(redirected.error.isEmpty());
    EXPECT_TRUE(redirected.data.isEmpty());
    EXPECT_EQ(local.connections, 0);

    HttpDownloader allowed({.allowedLocalHosts = QStringList{QStringLiteral("LocalHost")}});
    const Download reached = fetch(allowed, QUrl(QStringLiteral("http://localhost:%1/a.pdf").arg(port)));
    EXPECT_TRUE(reached.error.isEmpty()) << reached.error.toStdString();
    EXPECT_EQ(reached.data, "%PDF-1.4");
}

// Host names are looked up once, by the download's own resolver here: a name that answers a public
// address first and this computer's at the second asking (a rebinding name server) reaches
// nothing here, nor does a redirect to this computer by address or by such a name; a name the user
// allowed is reached all the same.
TEST(ImportDownload, ConnectsOnlyToTheAddressItChecked)
{
    Server local("HTTP/1.0 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 8\r\n\r\n%PDF-1.4");
    const int port = local.url({}).port();
    const QHostAddress loopback(QHostAddress::LocalHost);
    QHash<QString, int> lookups;
    const WebTrafficGuard::Resolver resolver = [&](const QString& host) -> QList<QHostAddress> {
        const int asked = ++lookups[host];
        if (host == u"rebind.test")
            return {asked == 1 ? QHostAddress(QStringLiteral("203.0.113.7")) : loopback};
        if (host == u"nowhere.test")
            return {};
        return {loopback};
    };
    const HttpDownloader::Limits quick{
        .connectTimeoutMs = 300, .totalTimeoutMs = 2000, .maxBytes = 1000, .allowedLocalHosts = QStringList()};
    const QString refusedLocal = QStringLiteral("addresses of this computer or its local network are not downloaded");

    HttpDownloader downloader(quick, resolver);
    const Download rebound = fetch(downloader, QUrl(QStringLiteral("http://rebind.test:%1/a.pdf").arg(port)));
    EXPECT_FALSE(rebound.error.isEmpty());
    EXPECT_TRUE(rebound.data.isEmpty());
    EXPECT_EQ(lookups.value(QStringLiteral("rebind.test")), 1);

    for (const char* address : {"http://loopback.test:%1/a.pdf", "https://loopback.test:%1/a.pdf"}) {
        const Download refused = fetch(downloader, QUrl(QString::fromLatin1(address).arg(port)));
        EXPECT_EQ(refused.error.toStdString(), refusedLocal.toStdString()) << address;
    }
    const Download unknown = fetch(downloader, QUrl(QStringLiteral("http://nowhere.test:%1/a.pdf").arg(port)));
    EXPECT_EQ(unknown.error.toStdString(), "Host nowhere.test not found");

    // "outside.test" stands for a server outside (the user allowed it); it redirects here.
    HttpDownloader viaOutside({.connectTimeoutMs = 300,
                               .totalTimeoutMs = 2000,
                               .maxBytes = 1000,
                               .allowedLocalHosts = QStringList{QStringLiteral("outside.test")}},
                              resolver);
    for (const char* target : {"http://127.0.0.1:%1/a.pdf", "http://loopback.test:%1/a.pdf",
                               "https://loopback.test:%1/a.pdf", "http://[::ffff:127.0.0.1]:%1/a.pdf"}) {
        Server redirecting("HTTP/1.0 302 Found\r\nLocation: " + QString::fromLatin1(target).arg(port).toLatin1()
                           + "\r\nContent-Length: 0\r\n\r\n");
        const QUrl start(QStringLiteral("http://outside.test:%1/start").arg(redirecting.url({}).port()));
        const Download redirected = fetch(viaOutside, start);
        EXPECT_EQ(redirecting.connections, 1) << target;
        EXPECT_EQ(redirected.error.toStdString(), refusedLocal.toStdString()) << target;
        EXPECT_TRUE(redirected.data.isEmpty()) << target;
    }
    EXPECT_EQ(local.connections, 0);

    const Download reached = fetch(viaOutside, QUrl(QStringLiteral("http://outside.test:%1/a.pdf").arg(port)));
    EXPECT_TRUE(reached.error.isEmpty()) << reached.error.toStdString();
    EXPECT_EQ(reached.data, "%PDF-1.4");
    EXPECT_EQ(local.connections, 1);
}

TEST(ImportDownload, LocalRangesByAddress)
{
    struct Case
    {
        const char* host;
        bool refused;
    };
    const LocalDestinations destinations({QStringLiteral("192.168.1.20"), QStringLiteral("printer.lan")});
    for (const Case& c : std::initializer_list<Case>{
             {"127.0.0.1", true},
             {"127.8.9.10", true},
             {"10.1.2.3", true},
             {"172.16.0.1", true},
             {"172.31.255.255", true},
             {"172.32.0.1", false},
             {"192.168.0.1", true},
             {"169.254.169.254", true},
             {"100.64.0.1", true},
             {"0.0.0.0", true},
             {"::1", true},
             {"[::1]", true},
             {"fe80::1", true},
             {"fd12:3456::1", true},
             {"::ffff:127.0.0.1", true},
             {"::", true},
             {"localhost", true},
             {"LOCALHOST.", true},
             {"db.localhost", true},
             {"8.8.8.8", false},
             {"2001:4860::8888", false},
             {"example.org", false},
             {"192.168.1.20", false},
             {"printer.lan", false},
         }) {
        EXPECT_EQ(destinations.refusesByName(QString::fromLatin1(c.host)), c.refused) << c.host;
    }
}
