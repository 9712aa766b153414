#include "import/HttpDownloader.h"

#include "support/MainLoop.h"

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
    HttpDownloader downloader;
    const Download answer = fetch(downloader, ok.url(QStringLiteral("/a.pdf")));
    EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
    EXPECT_EQ(answer.data, body);
    EXPECT_EQ(answer.mimeType, QStringLiteral("application/pdf"));

    // Larger than the cap: refused, not read into memory.
    Server large("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'));
    HttpDownloader capped({.connectTimeoutMs = 5000, .totalTimeoutMs = 10000, .maxBytes = 1000});
    const Download tooLarge = fetch(capped, large.url(QStringLiteral("/big.pdf")));
    EXPECT_FALSE(tooLarge.error.isEmpty());
    EXPECT_TRUE(tooLarge.data.isEmpty());

    // A server that never answers: the time limit ends the wait.
    Server silent({});
    HttpDownloader quick({.connectTimeoutMs = 300, .totalTimeoutMs = 600, .maxBytes = 1000});
    const Download late = fetch(quick, silent.url(QStringLiteral("/slow.pdf")));
    EXPECT_FALSE(late.error.isEmpty());
    EXPECT_EQ(silent.connections, 1);
}
