#include "library/zqWebServer.h"

#include "foundation/FileUtils.h"
#include "foundation/MuraLogger.h"
#include "library/ConnectionStream.h"
#include "library/LoopbackConnections.h"
#include "library/WebServerAssetSource.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

namespace {

constexpr auto kTokenParameter = "token";
constexpr size_t kMaxRequestBody = 64 * 1024; // no route takes a body
constexpr size_t kMaxRequestHead = 16 * 1024; // request line and headers
constexpr size_t kFilePieceSize = 64 * 1024;
constexpr auto kOpaqueType = "application/octet-stream";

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

// An open asset file, sent in pieces: a request holds one piece of it in memory, not the file.
class PackageFile
{
public:
    PackageFile(int fd, size_t size) : m_fd(fd), m_size(size) {}
    ~PackageFile() { ::close(m_fd); }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    size_t size() const { return m_size; }

    // Sends the next piece from `offset`; false when the file has become shorter or cannot be read.
    bool send(size_t offset, size_t length, httplib::DataSink& sink)
    {
        const size_t capacity = std::min(m_size, kFilePieceSize);
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(capacity);
        const size_t wanted = std::min(length, capacity);
        ssize_t n = 0;
        do {
            n = ::pread(m_fd, m_buffer.get(), wanted, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        return n > 0 && sink.write(m_buffer.get(), static_cast<size_t>(n));
    }

private:
    int m_fd;
    size_t m_size;
    std::unique_ptr<char[]> m_buffer;
};

// Opens a regular file below the package folder. Symbolic links are resolved first, so a link
// inside the package that points elsewhere is refused like any other outside path. Opening does
// not wait (a FIFO would wait for a writer for ever); what is not a regular file is refused.
std::shared_ptr<PackageFile> openPackageFile(const QString& packagePath, const QString& filePath)
{
    if (packagePath.isEmpty() || filePath.isEmpty())
        return nullptr;
    std::error_code ec;
    const auto folder = std::filesystem::canonical(toPath(packagePath), ec);
    if (ec)
        return nullptr;
    const auto file = std::filesystem::canonical(toPath(filePath), ec);
    if (ec || !isInside(file, folder))
        return nullptr;

    const RegularFile opened = openRegularFile(QByteArray(file.c_str()), false);
    if (!opened.isOpen())
        return nullptr;
    return std::make_shared<PackageFile>(opened.fd, static_cast<size_t>(opened.size));
}

// The types a library stores its documents in (PDF, images, the XML of e-invoices) are served as
// such; anything else, which a browser might run as a page of this server, as plain bytes.
std::string servedType(const QString& recorded)
{
    static const std::map<QString, std::string> types = {
        {QStringLiteral("application/pdf"), "application/pdf"},
        {QStringLiteral("application/x-pdf"), "application/pdf"},
        {QStringLiteral("image/png"), "image/png"},
        {QStringLiteral("image/jpeg"), "image/jpeg"},
        {QStringLiteral("image/jpg"), "image/jpeg"},
        {QStringLiteral("image/pjpeg"), "image/jpeg"},
        {QStringLiteral("image/gif"), "image/gif"},
        {QStringLiteral("image/tiff"), "image/tiff"},
        {QStringLiteral("image/webp"), "image/webp"},
        {QStringLiteral("image/heic"), "image/heic"},
        {QStringLiteral("image/heif"), "image/heif"},
        {QStringLiteral("image/bmp"), "image/bmp"},
        {QStringLiteral("application/xml"), "application/xml"},
        {QStringLiteral("text/xml"), "text/xml"},
    };
    const auto it = types.find(recorded.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
    return it != types.end() ? it->second : std::string(kOpaqueType);
}

bool isXml(const std::string& type)
{
    return type == "application/xml" || type == "text/xml";
}

// httplib leaves request bodies of other methods unread.
bool readsBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

bool carriesBody(const httplib::Request& req)
{
    return req.has_header("Transfer-Encoding")
           || (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

// The answer ends its connection: for a request whose body is not read, which would otherwise be
// taken for the next request.
void closeAfter(httplib::Response& res)
{
    res.set_header("Connection", "close");
}

// httplib answers a request on a stream of ours; its request reader is protected. Its own
// listening socket is never used, but httplib reads its absence as "shutting down" and then sends
// no streamed body: it is marked present (by a number no descriptor has) while the server runs.
class RequestParser : public httplib::Server
{
public:
    using httplib::Server::process_request;

    void setRunning(bool running) { svr_sock_ = running ? std::numeric_limits<socket_t>::max() : INVALID_SOCKET; }
};

} // namespace

struct zqWebServer::Private
{
    std::weak_ptr<WebServerAssetSource> library;
    RequestParser server;
    std::unique_ptr<LoopbackConnections> connections;
    std::function<void(httplib::Request&)> prepareRequest;
    std::string token;
    qint64 port = -1;
    std::string hostByAddress; // the Host headers of requests to this server
    std::string hostByName;

    bool admits(const httplib::Request& req) const;
    void answerAsset(const httplib::Request& req, httplib::Response& res) const;
};

bool zqWebServer::Private::admits(const httplib::Request& req) const
{
    // Only names of this computer: a page whose own host name resolves to 127.0.0.1 still sends
    // its own name here.
    std::string host = req.get_header_value("Host");
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host != hostByAddress && host != hostByName) {
        MuraLogger::warning(QStringLiteral("#lib Refused request with foreign host: ")
                            + printable(req.get_header_value("Host")));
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
    case WebServerAssetSource::Status::NoContext: MuraLogger::error(QStringLiteral("Library moc is nil")); return;
    case WebServerAssetSource::Status::DocumentNotFound:
        MuraLogger::error(QStringLiteral("Document not found for UID: ") + uid);
        return;
    case WebServerAssetSource::Status::AssetNotFound:
        MuraLogger::error(QStringLiteral("Asset data not found for document UID: ") + uid);
        return;
    case WebServerAssetSource::Status::Found: break;
    }
    auto file = openPackageFile(source->packagePath(), asset.filePath);
    if (!file) {
        MuraLogger::error(QStringLiteral("Asset data not found for document UID: ") + uid);
        return;
    }
    const std::string type = servedType(asset.mimeType);
    // A browser shows XML with its scripts; they must not run as pages of this server.
    if (isXml(type))
        res.set_header("Content-Security-Policy", "sandbox");
    res.status = req.ranges.empty() ? 200 : 206; // httplib sends the ranges asked for
    const size_t size = file->size();
    res.set_content_provider(size, type,
                             [file = std::move(file)](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return file->send(offset, length, sink);
                             });
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library) : zqWebServer(std::move(library), Options())
{
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library, Options options) : d(std::make_unique<Private>())
{
    d->library = std::move(library);
    d->token = makeToken();
    Private* p = d.get(); // outlives every handler: stop() joins the connection threads before it goes

    LoopbackConnections::Limits limits;
    limits.maxConnections = options.maxConnections;
    limits.requestsPerConnection = options.requestsPerConnection;
    limits.idle = options.idleTimeout;
    limits.stream.request = options.requestTimeout;
    limits.stream.write = options.writeTimeout;
    limits.stream.requestBytes = kMaxRequestHead + kMaxRequestBody;

    // What the Keep-Alive header tells clients.
    p->server.set_keep_alive_max_count(static_cast<size_t>(std::max(1, options.requestsPerConnection)));
    p->server.set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(options.idleTimeout).count()));
    p->server.set_payload_max_length(kMaxRequestBody);
    p->server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
    p->prepareRequest = [](httplib::Request& req) {
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            // Such a request has no body; httplib would read one until the client closes.
            req.set_header("Content-Length", "0");
        } else if (!readsBody(req.method)) {
            req.headers.erase("Connection");
            req.set_header("Connection", "close");
        }
    };
    p->server.set_pre_routing_handler([p](const httplib::Request& req, httplib::Response& res) {
        if (!p->admits(req)) {
            res.status = 404;
        } else if (carriesBody(req) && req.has_header("Content-Encoding")
                   && QString::fromStdString(req.get_header_value("Content-Encoding")).trimmed().toLower()
                          != u"identity") {
            // Unpacked, a small body could be of any size.
            res.status = 415;
        } else {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (carriesBody(req))
            closeAfter(res);
        return httplib::Server::HandlerResponse::Handled;
    });

    // The body limit of httplib holds for a declared length only; a chunked body is cut off by the
    // connection's byte limit, and checked here for its exact size.
    const auto bounded = [](httplib::Server::Handler handler) -> httplib::Server::Handler {
        return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            if (req.body.size() > kMaxRequestBody) {
                res.status = 413;
                closeAfter(res);
                return;
            }
            handler(req, res);
        };
    };
    const httplib::Server::Handler root = bounded([](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                        "You asked for httplib::Request</body></html>",
                        "text/html; charset=utf-8");
    });
    const httplib::Server::Handler asset =
        bounded([p](const httplib::Request& req, httplib::Response& res) { p->answerAsset(req, res); });
    // Every method answers alike; HEAD is served by the GET handlers.
    for (const auto& [pattern, handler] :
         {std::pair{std::string("/"), root}, std::pair{std::string("/asset/([^/]*)"), asset}}) {
        p->server.Get(pattern, handler);
        p->server.Post(pattern, handler);
        p->server.Put(pattern, handler);
        p->server.Patch(pattern, handler);
        p->server.Delete(pattern, handler);
        p->server.Options(pattern, handler);
    }

    p->connections = std::make_unique<LoopbackConnections>(
        limits, [p](ConnectionStream& stream, bool lastRequest, bool& clientClosed) {
            return p->server.process_request(stream, lastRequest, clientClosed, p->prepareRequest);
        });
    errno = 0;
    const int bound = p->connections->listen();
    if (bound <= 0) {
        const int error = errno;
        MuraLogger::error(QStringLiteral("Failed to start web server: ")
                          + QString::fromLocal8Bit(error != 0 ? std::strerror(error) : "cannot bind to 127.0.0.1"));
        p->port = -1;
        return;
    }
    p->port = bound;
    p->hostByAddress = "127.0.0.1:" + std::to_string(bound);
    p->hostByName = "localhost:" + std::to_string(bound);
    p->server.setRunning(true);
    p->connections->start(); // only now: requests read the fields above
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
    return d->connections && d->connections->isRunning();
}

void zqWebServer::stop()
{
    d->server.setRunning(false); // ends the files being sent
    if (d->connections)
        d->connections->stop();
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
