#include "library/zqWebServer.h"

#include "foundation/MuraLogger.h"
#include "library/WebServerAssetSource.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr auto kTokenParameter = "token";
constexpr size_t kMaxRequestBody = 64 * 1024; // no route takes a body
constexpr time_t kKeepAliveSeconds = 2;       // an idle connection holds a pool thread and delays stop

// Uids are identifiers of the record format: digits and lower-case letters without i, l, o, s.
bool isIdentifier(const std::string& text)
{
    static constexpr std::string_view alphabet = "0123456789abcdefghjkmnpqrtuvwxyz";
    return !text.empty() && text.size() <= 64
        && std::all_of(text.begin(), text.end(), [](char c) { return alphabet.find(c) != std::string_view::npos; });
}

// Outside text for a log line: short, and with nothing that could forge a line of its own.
QString printable(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text.substr(0, 100)).toPercentEncoding(":/.-_~"));
}

bool equalInConstantTime(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string makeToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// `file` lies strictly below `folder`; both are canonical.
bool isInside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return f == folder.end() && p != file.end();
}

// Reads a regular file below the package folder. Symbolic links are resolved first, so a link
// inside the package that points elsewhere is refused like any other outside path.
std::optional<std::string> readPackageFile(const QString& packagePath, const QString& filePath)
{
    if (packagePath.isEmpty() || filePath.isEmpty())
        return std::nullopt;
    std::error_code ec;
    const auto folder = std::filesystem::canonical(toPath(packagePath), ec);
    if (ec)
        return std::nullopt;
    const auto file = std::filesystem::canonical(toPath(filePath), ec);
    if (ec || !isInside(file, folder))
        return std::nullopt;

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes;
        bytes.reserve(static_cast<size_t>(info.st_size));
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, static_cast<size_t>(n));
            } else if (n == 0) {
                content = std::move(bytes);
                break;
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(fd);
    return content;
}

// httplib keeps the listening socket protected; stopping through it directly also works when the
// listener thread has not reached its accept loop yet (the library's own stop() is a no-op then,
// and the thread would listen on for ever).
class LoopbackServer : public httplib::Server
{
public:
    void closeListeningSocket()
    {
        const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
};

} // namespace

struct zqWebServer::Private
{
    std::weak_ptr<WebServerAssetSource> library;
    LoopbackServer server;
    std::thread listener;
    std::mutex stopMutex;
    std::string token;
    qint64 port = -1;

    bool admits(const httplib::Request& req) const;
    void answerAsset(const httplib::Request& req, httplib::Response& res) const;
};

bool zqWebServer::Private::admits(const httplib::Request& req) const
{
    // Only names of this computer: a page whose own host name resolves to 127.0.0.1 still sends
    // its own name here.
    const std::string host = QString::fromStdString(req.get_header_value("Host")).toLower().toStdString();
    const std::string suffix = ":" + std::to_string(port);
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) {
        MuraLogger::warning(QStringLiteral("#lib Refused request with foreign host: ") + printable(req.get_header_value("Host")));
        return false;
    }
    if (!req.has_param(kTokenParameter) || !equalInConstantTime(req.get_param_value(kTokenParameter), token)) {
        MuraLogger::warning(QStringLiteral("#lib Refused request without valid token"));
        return false;
    }
    return true;
}

void zqWebServer::Private::answerAsset(const httplib::Request& req, httplib::Response& res) const
{
    res.status = 404;
    const auto source = library.lock();
    if (!source) {
        MuraLogger::error(QStringLiteral("Library is nil"));
        return;
    }
    const std::string uidText = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    if (uidText.empty()) {
        MuraLogger::error(QStringLiteral("No UID provided in request: ") + QString::fromStdString(req.path).left(200));
        return;
    }
    if (!isIdentifier(uidText)) {
        MuraLogger::error(QStringLiteral("Document not found for UID: ") + printable(uidText));
        return;
    }
    const QString uid = QString::fromStdString(uidText);

    bool original = false;
    for (const auto& [name, value] : req.params) {
        if (name == "original") {
            MuraLogger::debug(QStringLiteral("Original asset requested for UID: ") + uid);
            original = true;
        }
    }

    const WebServerAssetSource::Asset asset = source->assetForUID(uid, original);
    switch (asset.status) {
    case WebServerAssetSource::Status::NoContext:
        MuraLogger::error(QStringLiteral("Library moc is nil"));
        return;
    case WebServerAssetSource::Status::DocumentNotFound:
        MuraLogger::error(QStringLiteral("Document not found for UID: ") + uid);
        return;
    case WebServerAssetSource::Status::AssetNotFound:
        MuraLogger::error(QStringLiteral("Asset data not found for document UID: ") + uid);
        return;
    case WebServerAssetSource::Status::Found:
        break;
    }
    auto bytes = readPackageFile(source->packagePath(), asset.filePath);
    if (!bytes) {
        MuraLogger::error(QStringLiteral("Asset data not found for document UID: ") + uid);
        return;
    }
    const std::string type = asset.mimeType.isEmpty() ? std::string("application/octet-stream") : asset.mimeType.toStdString();
    res.status = 200;
    res.set_content(std::move(*bytes), type.c_str());
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library)
    : zqWebServer(std::move(library), Options())
{
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library, Options options)
    : d(std::make_unique<Private>())
{
    d->library = std::move(library);
    d->token = makeToken();
    Private* p = d.get(); // outlives every handler: stop() joins the pool before it goes

    const size_t threads = static_cast<size_t>(std::max(1, options.threadCount));
    p->server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    p->server.set_payload_max_length(kMaxRequestBody);
    p->server.set_keep_alive_timeout(kKeepAliveSeconds);
    p->server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    p->server.set_pre_routing_handler([p](const httplib::Request& req, httplib::Response& res) {
        if (p->admits(req))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 404;
        return httplib::Server::HandlerResponse::Handled;
    });

    const httplib::Server::Handler root = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                        "You asked for httplib::Request</body></html>",
                        "text/html; charset=utf-8");
    };
    const httplib::Server::Handler asset = [p](const httplib::Request& req, httplib::Response& res) {
        p->answerAsset(req, res);
    };
    // Every method answers alike; HEAD is served by the GET handlers.
    for (const auto& [pattern, handler] : {std::pair{std::string("/"), root}, std::pair{std::string("/asset/([^/]*)"), asset}}) {
        p->server.Get(pattern, handler);
        p->server.Post(pattern, handler);
        p->server.Put(pattern, handler);
        p->server.Patch(pattern, handler);
        p->server.Delete(pattern, handler);
        p->server.Options(pattern, handler);
    }

    errno = 0;
    const int bound = p->server.bind_to_any_port("127.0.0.1");
    if (bound <= 0) {
        const int error = errno;
        MuraLogger::error(QStringLiteral("Failed to start web server: ")
                          + QString::fromLocal8Bit(error != 0 ? std::strerror(error) : "cannot bind to 127.0.0.1"));
        p->port = -1;
        return;
    }
    p->port = bound;
    p->listener = std::thread([p] { p->server.listen_after_bind(); });
    MuraLogger::info(QStringLiteral("Server has started. Open at http://localhost:%1/").arg(p->port));
}

zqWebServer::~zqWebServer()
{
    stop();
}

qint64 zqWebServer::port() const
{
    return d->port;
}

bool zqWebServer::isRunning() const
{
    return d->listener.joinable();
}

void zqWebServer::stop()
{
    std::lock_guard lock(d->stopMutex);
    if (!d->listener.joinable())
        return;
    d->server.closeListeningSocket();
    d->listener.join();
}

QString zqWebServer::rootURL() const
{
    return QStringLiteral("http://localhost:%1/?%2=%3")
        .arg(QString::number(d->port), tokenParameter(), QString::fromStdString(d->token));
}

QString zqWebServer::assetURL(const QString& uid, bool original) const
{
    return assetURL(this, uid, original);
}

QString zqWebServer::assetURL(const zqWebServer* server, const QString& uid, bool original)
{
    QString url = QStringLiteral("http://localhost:%1/asset/").arg(server ? server->d->port : 0) + uid;
    if (server)
        url += QLatin1Char('?') + tokenParameter() + QLatin1Char('=') + QString::fromStdString(server->d->token);
    if (original)
        url += (server ? QStringLiteral("&") : QStringLiteral("?")) + QStringLiteral("original=true");
    return url;
}

QString zqWebServer::tokenParameter()
{
    return QString::fromLatin1(kTokenParameter);
}
