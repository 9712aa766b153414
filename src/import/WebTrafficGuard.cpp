#include "import/WebTrafficGuard.h"

#include "foundation/MuraLogger.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// A request head larger than this is no request of a page.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// How long a finished connection may take to hand over its last bytes.
constexpr int kLingerMs = 30'000;

// One connection of the web engine: its request head is read, the host looked up and checked, and
// then the bytes go both ways between the engine and the address that was checked.
class ProxiedConnection : public QObject
{
public:
    // A child of the guard's server, so that a guard of a download takes its connections along.
    ProxiedConnection(QTcpSocket* client, WebTrafficGuard& guard, QObject* parent)
        : QObject(parent), m_client(client), m_guard(guard)
    {
        m_client->setParent(this);
        connect(m_client, &QTcpSocket::readyRead, this, &ProxiedConnection::clientReadable);
        connect(m_client, &QTcpSocket::disconnected, this, &ProxiedConnection::finish);
    }

private:
    void clientReadable()
    {
        if (m_upstream || m_lookingUp) {
            // Kept in the socket until the upstream connection stands, then passed on in order.
            if (m_connected)
                m_upstream->write(m_client->readAll());
            return;
        }
        m_head += m_client->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kMaxHeadBytes)
                refuse("431 Request Header Fields Too Large");
            return;
        }
        parseHead(end);
    }

    void parseHead(qsizetype end)
    {
        QList<QByteArray> lines = m_head.left(end).split('\n');
        m_rest = m_head.mid(end + 4);
        for (QByteArray& line : lines)
            line = line.trimmed();
        const QList<QByteArray> request = lines.value(0).split(' ');
        if (request.size() != 3) {
            refuse("400 Bad Request");
            return;
        }
        const QByteArray method = request.at(0);
        if (method == "CONNECT") {
            m_tunnel = true;
            const QUrl target(QStringLiteral("//") + QString::fromLatin1(request.at(1)));
            m_host = target.host();
            m_port = target.port();
        } else {
            const QUrl target(QString::fromLatin1(request.at(1)), QUrl::StrictMode);
            if (target.scheme() != u"http" || target.host().isEmpty()) {
                refuse("400 Bad Request");
                return;
            }
            m_host = target.host();
            m_port = target.port(80);
            // One request per connection: the engine may not send the next one for another host
            // over a connection already checked for this one.
            QByteArray path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
            if (!path.startsWith('/'))
                path.prepend('/');
            QByteArray head = method + ' ' + path + ' ' + request.at(2) + "\r\n";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray name = lines.at(i).left(lines.at(i).indexOf(':')).trimmed().toLower();
                if (name == "connection" || name == "proxy-connection" || name == "keep-alive"
                    || name == "proxy-authorization")
                    continue;
                head += lines.at(i) + "\r\n";
            }
            m_rest = head + "Connection: close\r\n\r\n" + m_rest;
        }
        if (m_host.isEmpty() || m_port <= 0 || m_port > 65535) {
            refuse("400 Bad Request");
            return;
        }
        lookUp();
    }

    void lookUp()
    {
        const QHostAddress literal(m_host);
        if (!literal.isNull()) {
            decide({literal});
            return;
        }
        if (m_guard.resolver()) {
            decide(m_guard.resolver()(m_host));
            return;
        }
        m_lookingUp = true;
        QPointer<ProxiedConnection> self(this);
        QHostInfo::lookupHost(m_host, this, [self](const QHostInfo& info) {
            if (self)
                self->decide(info.addresses());
        });
    }

    void decide(const QList<QHostAddress>& addresses)
    {
        m_lookingUp = false;
        const LocalDestinations destinations = m_guard.destinations();
        if (addresses.isEmpty()) {
            m_guard.noteFailure(QStringLiteral("Host %1 not found").arg(m_host));
            refuse("502 Bad Gateway");
            return;
        }
        if (destinations.refusesResolved(m_host, addresses)) {
            m_guard.noteRefused();
            MuraLogger::warning(QStringLiteral("#import A web page or a download tried to reach ") + m_host
                                + QStringLiteral(", which is on this computer or its network: refused"));
            refuse("403 Forbidden");
            return;
        }
        m_addresses = addresses;
        connectNext();
    }

    // The addresses that were checked are the ones connected to, in turn: no second lookup can
    // answer otherwise.
    void connectNext()
    {
        if (m_addresses.isEmpty()) {
            m_guard.noteFailure(m_upstreamError);
            refuse("502 Bad Gateway");
            return;
        }
        if (m_upstream)
            m_upstream->deleteLater();
        m_upstream = new QTcpSocket(this);
        connect(m_upstream, &QTcpSocket::connected, this, &ProxiedConnection::upstreamConnected);
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] { m_client->write(m_upstream->readAll()); });
        connect(m_upstream, &QTcpSocket::errorOccurred, this,
                [this, socket = m_upstream](QAbstractSocket::SocketError) {
                    if (socket != m_upstream)
                        return;
                    if (!m_connected) {
                        m_upstreamError = socket->errorString();
                        connectNext();
                    } else {
                        finish();
                    }
                });
        connect(m_upstream, &QTcpSocket::disconnected, this, [this, socket = m_upstream] {
            if (socket == m_upstream && m_connected)
                finish();
        });
        m_upstream->connectToHost(m_addresses.takeFirst(), quint16(m_port));
    }

    void upstreamConnected()
    {
        m_connected = true;
        if (m_tunnel)
            m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        m_upstream->write(m_rest + m_client->readAll());
        m_rest.clear();
    }

    void refuse(const char* status)
    {
        if (m_finished)
            return;
        m_client->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        finish();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        if (m_upstream && m_upstream->bytesAvailable() > 0)
            m_client->write(m_upstream->readAll());
        if (m_upstream)
            m_upstream->disconnectFromHost();
        m_client->disconnectFromHost();
        // What is still on its way to the engine is written before the connection goes.
        if (m_client->state() == QAbstractSocket::UnconnectedState) {
            deleteLater();
            return;
        }
        connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(kLingerMs, this, &QObject::deleteLater);
    }

    QTcpSocket* m_client;
    WebTrafficGuard& m_guard;
    QTcpSocket* m_upstream = nullptr;
    QList<QHostAddress> m_addresses;
    QString m_upstreamError;
    QByteArray m_head;
    QByteArray m_rest;
    QString m_host;
    int m_port = -1;
    bool m_tunnel = false;
    bool m_lookingUp = false;
    bool m_connected = false;
    bool m_finished = false;
};

} // namespace

WebTrafficGuard& WebTrafficGuard::shared()
{
    // One for the process, as the web engine is; it is left to the end of the process.
    static WebTrafficGuard* guard = new WebTrafficGuard();
    return *guard;
}

bool WebTrafficGuard::install()
{
    if (m_port != 0)
        return true;
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("web traffic guard"));
    auto* server = new QTcpServer();
    server->moveToThread(thread);
    thread->start();
    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [this, server, &listening] {
            listening = server->listen(QHostAddress::LocalHost);
            if (listening)
                serve(server);
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        MuraLogger::warning(QStringLiteral("#import No proxy for web pages: ") + server->errorString());
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        return false;
    }
    m_thread = thread;
    m_server = server;
    m_port = server->serverPort();
    // "<-loopback>" takes back the engine's own exception for this computer's addresses, which
    // would otherwise go around the proxy.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --proxy-server=http://127.0.0.1:" + QByteArray::number(m_port) + " --proxy-bypass-list=<-loopback>";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    return true;
}

WebTrafficGuard::WebTrafficGuard(const LocalDestinations& destinations, Resolver resolver)
    : m_destinations(destinations), m_resolver(std::move(resolver))
{
}

WebTrafficGuard::~WebTrafficGuard()
{
    // Only a guard of the caller's own ends: the shared one is never destroyed.
    delete m_server;
}

bool WebTrafficGuard::listen()
{
    if (m_server)
        return m_port != 0;
    m_server = new QTcpServer();
    if (!m_server->listen(QHostAddress::LocalHost)) {
        MuraLogger::warning(QStringLiteral("#import No proxy for a download: ") + m_server->errorString());
        return false;
    }
    serve(m_server);
    m_port = m_server->serverPort();
    return true;
}

void WebTrafficGuard::serve(QTcpServer* server)
{
    QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection())
            new ProxiedConnection(socket, *this, server);
    });
}

QString WebTrafficGuard::lastFailure() const
{
    std::lock_guard guard(m_mutex);
    return m_lastFailure;
}

void WebTrafficGuard::noteFailure(const QString& why)
{
    std::lock_guard guard(m_mutex);
    m_lastFailure = why;
}

void WebTrafficGuard::setDestinations(const LocalDestinations& destinations)
{
    std::lock_guard guard(m_mutex);
    m_destinations = destinations;
}

LocalDestinations WebTrafficGuard::destinations() const
{
    std::lock_guard guard(m_mutex);
    return m_destinations;
}
