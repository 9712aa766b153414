#include "library/zqWebServer.h"

#include "foundation/FileUtils.h"
#include "foundation/MuraLogger.h"
#include "library/ConnectionStream.h"
#include "library/HttpAnswer.h"
#include "library/HttpRequest.h"
#include "library/LoopbackConnections.h"
#include "library/WebServerAssetSource.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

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

// An open asset file, read in pieces as it is sent.
class PackageFile : public HttpAnswer::File
{
public:
    PackageFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~PackageFile() override { ::close(m_fd); }
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    std::uint64_t size() const override { return m_size; }
    long long readAt(char* buffer, size_t length, std::uint64_t offset) const override
    {
        ssize_t n = 0;
        do {
            n = ::pread(m_fd, buffer, length, static_cast<off_t>(offset));
        } while (n < 0 && errno == EINTR);
        return n;
    }

private:
    int m_fd;
    std::uint64_t m_size;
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
    return std::make_shared<PackageFile>(opened.fd, static_cast<std::uint64_t>(opened.size));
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

bool isUnpacked(const HttpRequest& request)
{
    const auto coding = request.header("Content-Encoding");
    return !coding
           || QString::fromLatin1(coding->data(), static_cast<qsizetype>(coding->size())).trimmed().toLower()
                  == u"identity";
}

// The methods that read; every other one is refused, since nothing here can be changed.
bool isReading(const std::string& method)
{
    return method == "GET" || method == "HEAD";
}

// The uid of an asset path ("/asset/<uid>"), or nothing for another path.
std::optional<std::string> assetUidOf(const std::string& path)
{
    static constexpr std::string_view prefix = "/asset/";
    if (!path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos)
        return std::nullopt;
    return path.substr(prefix.size());
}

} // namespace

struct zqWebServer::Private
{
    std::weak_ptr<WebServerAssetSource> library;
    std::unique_ptr<LoopbackConnections> connections;
    std::atomic<bool> stopping{false}; // ends the files being sent
    std::string token;
    std::string keepAlive; // what the Keep-Alive header tells clients
    qint64 port = -1;
    std::string hostByAddress; // the Host headers of requests to this server
    std::string hostByName;

    // Reads one request from `stream` and answers it; false when the connection cannot go on.
    bool serve(ConnectionStream& stream, bool lastRequest, bool& clientClosed) const;
    HttpAnswer answer(HttpRequest& request, ConnectionStream& stream) const;
    bool admits(const HttpRequest& request) const;
    void answerAsset(const HttpRequest& request, const std::string& uidText, HttpAnswer& answer) const;
};

bool zqWebServer::Private::serve(ConnectionStream& stream, bool lastRequest, bool& clientClosed) const
{
    std::string head;
    std::optional<HttpRequest> request;
    if (stream.readHead(head, kMaxRequestHead))
        request = HttpRequest::parse(head);
    HttpAnswer answer(400);
    if (request) {
        clientClosed = request->wantsClose();
        answer = this->answer(*request, stream);
    } else {
        // Where the next request would begin is unknown.
        MuraLogger::warning(QStringLiteral("#lib Refused malformed request"));
        stream.abandonRequest();
    }
    if (stream.mustClose() || lastRequest || clientClosed)
        answer.setCloses();
    answer.setHeader("Cache-Control", "no-store");
    answer.setHeader("X-Content-Type-Options", "nosniff");
    HttpAnswer::Request asked;
    if (request) {
        asked.headOnly = request->method == "HEAD";
        if (const auto range = request->header("Range"))
            asked.range = std::string(*range);
    }
    return answer.write(stream, asked, keepAlive, stopping) && !answer.closes();
}

HttpAnswer zqWebServer::Private::answer(HttpRequest& request, ConnectionStream& stream) const
{
    HttpAnswer answer(404);
    // A body left unread would be taken for the next request.
    const auto refuseBody = [&](int status) {
        answer.setStatus(status);
        if (request.hasBody())
            stream.abandonRequest();
        return answer;
    };
    if (!admits(request))
        return refuseBody(404);
    if (request.hasBody() && !isUnpacked(request))
        return refuseBody(415); // unpacked, a small body could be of any size
    if (request.framing == HttpRequest::Framing::Length && request.contentLength > kMaxRequestBody)
        return refuseBody(413);
    if (request.hasBody() && request.expectsContinue() && !HttpAnswer::writeContinue(stream))
        return refuseBody(400);
    // No route takes a body; it is read so that the connection can go on.
    if (!request.readBody(stream))
        return refuseBody(400);
    if (request.body.size() > kMaxRequestBody) {
        answer.setStatus(413);
        answer.setCloses();
        return answer;
    }
    if (!isReading(request.method)) {
        answer.setStatus(405);
        answer.setHeader("Allow", "GET, HEAD");
        return answer;
    }
    if (request.path == "/") {
        answer.setStatus(200);
        answer.setText("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                       "You asked for HttpRequest</body></html>",
                       "text/html; charset=utf-8");
    } else if (const auto uid = assetUidOf(request.path)) {
        answerAsset(request, *uid, answer);
    }
    return answer;
}

bool zqWebServer::Private::admits(const HttpRequest& request) const
{
    // Only names of this computer: a page whose own host name resolves to 127.0.0.1 still sends
    // its own name here.
    const std::string given(request.header("Host").value_or(std::string_view()));
    std::string host = given;
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host != hostByAddress && host != hostByName) {
        MuraLogger::warning(QStringLiteral("#lib Refused request with foreign host: ") + printable(given));
        return false;
    }
    const auto offered = request.parameter(kTokenParameter);
    if (!offered || !equalInConstantTime(std::string(*offered), token)) {
        MuraLogger::warning(QStringLiteral("#lib Refused request without valid token"));
        return false;
    }
    return true;
}

void zqWebServer::Private::answerAsset(const HttpRequest& request, const std::string& uidText, HttpAnswer& answer) const
{
    const auto source = library.lock();
    if (!source) {
        MuraLogger::error(QStringLiteral("Library is nil"));
        return;
    }
    if (uidText.empty()) {
        MuraLogger::error(QStringLiteral("No UID provided in request: ")
                          + QString::fromStdString(request.path).left(200));
        return;
    }
    if (!isIdentifier(uidText)) {
        MuraLogger::error(QStringLiteral("Document not found for UID: ") + printable(uidText));
        return;
    }
    const QString uid = QString::fromStdString(uidText);

    bool original = false;
    for (const auto& [name, value] : request.query) {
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
        answer.setHeader("Content-Security-Policy", "sandbox");
    answer.setStatus(200);
    answer.setFile(std::move(file), type);
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library) : zqWebServer(std::move(library), Options())
{
}

zqWebServer::zqWebServer(std::weak_ptr<WebServerAssetSource> library, Options options) : d(std::make_unique<Private>())
{
    d->library = std::move(library);
    d->token = makeToken();
    Private* p = d.get(); // outlives every request: stop() waits for the connections before it goes

    LoopbackConnections::Limits limits;
    limits.maxConnections = options.maxConnections;
    limits.requestsPerConnection = options.requestsPerConnection;
    limits.idle = options.idleTimeout;
    limits.stream.request = options.requestTimeout;
    limits.stream.write = options.writeTimeout;
    limits.stream.requestBytes = kMaxRequestHead + kMaxRequestBody;
    p->keepAlive =
        "timeout="
        + std::to_string(std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(options.idleTimeout).count()))
        + ", max=" + std::to_string(std::max(1, options.requestsPerConnection));

    p->connections = std::make_unique<LoopbackConnections>(
        limits, [p](ConnectionStream& stream, bool lastRequest, bool& clientClosed) {
            return p->serve(stream, lastRequest, clientClosed);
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
    d->stopping = true;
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
