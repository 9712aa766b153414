// 10,000 asset requests from 16 concurrent clients on loopback, once over keep-alive connections
// and once with a new connection per request, and the same requests of the same file answered by
// nginx beside it. Each run starts and stops its own server and fails
// when a request fails or a file descriptor is left open afterwards.
// Then the memory that 8 concurrent requests for a 256 MiB asset take: the peak resident size of
// the process above what it was before (the clients throw the bytes away as they come).

#include "library/WebServerAssetSource.h"
#include "library/zqWebServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 16;
constexpr int kRequests = 10'000;
constexpr qint64 kFileSize = 64 * 1024;
constexpr int kLargeClients = 8;
constexpr qint64 kLargeFileSize = 256 * 1024 * 1024;

class BenchLibrary : public WebServerAssetSource
{
public:
    explicit BenchLibrary(QString package) : m_package(std::move(package)) {}
    QString packagePath() const override { return m_package; }
    Asset assetForUID(const QString&, bool) override
    {
        return {Status::Found, m_package + QStringLiteral("/assets/c1/1/1.dat"), QStringLiteral("application/pdf")};
    }

private:
    QString m_package;
};

// Writes the one asset file of a package in `root`; the package path, or empty on failure.
QString writePackage(const QTemporaryDir& root, qint64 size)
{
    const QString package = root.filePath(QStringLiteral("Bench.papyrant"));
    QDir().mkpath(package + QStringLiteral("/assets/c1/1"));
    QFile file(package + QStringLiteral("/assets/c1/1/1.dat"));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray piece(1024 * 1024, 'x');
    for (qint64 left = size; left > 0; left -= piece.size())
        if (file.write(piece.constData(), std::min<qint64>(left, piece.size())) <= 0)
            return {};
    return package;
}

// A library whose every document has one asset file of `size` bytes; none (the run skipped) when
// it cannot be written.
std::shared_ptr<BenchLibrary> makeLibrary(benchmark::State& state, const QTemporaryDir& root, qint64 size)
{
    const QString package = writePackage(root, size);
    if (package.isEmpty()) {
        state.SkipWithError("cannot write the asset file");
        return nullptr;
    }
    return std::make_shared<BenchLibrary>(package);
}

// The path and query of the asset URL of `server`.
std::string assetTarget(const zqWebServer& server)
{
    const QUrl url(server.assetURL(QStringLiteral("0123456789abcdefghjkmnpqrt"), false));
    return (url.path() + QLatin1Char('?') + url.query(QUrl::FullyEncoded)).toStdString();
}

// Resident sizes from /proc/self/status in KiB: "VmRSS" now, "VmHWM" the peak.
long long statusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":"))
            return std::stoll(line.substr(key.size() + 1));
    return -1;
}

// Lets the peak resident size start again from the present one.
void resetPeakResidentSize()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The sockets and files open: what a server could leave behind. The wake-up descriptors of the
// threads a pool keeps for later are not counted.
int openFileDescriptors()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        n += !error && !target.starts_with("anon_inode:");
    }
    return n;
}

// kRequests requests for `target` from kClients clients at once; how many failed.
int runClients(int port, const std::string& target, bool keepAlive)
{
    std::atomic<int> failed = 0;
    std::atomic<int> next = 0;
    std::latch start(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(keepAlive);
            start.arrive_and_wait();
            while (next.fetch_add(1) < kRequests) {
                const auto res = client.Get(target.c_str());
                if (!res || res->status != 200 || res->body.size() != static_cast<size_t>(kFileSize))
                    ++failed;
            }
        });
    for (auto& t : clients)
        t.join();
    return failed;
}

void reportRequests(benchmark::State& state, int errors)
{
    state.counters["errors"] = errors;
    state.counters["requests"] = benchmark::Counter(
        static_cast<double>(kRequests) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (errors != 0)
        state.SkipWithError("some requests failed");
}

void runRequests(benchmark::State& state, bool keepAlive)
{
    QTemporaryDir root;
    const auto library = makeLibrary(state, root, kFileSize);
    if (!library)
        return;

    int errors = 0;
    int leaked = 0;
    for (auto _ : state) {
        const int fdsBefore = openFileDescriptors();
        {
            zqWebServer server(library);
            if (server.port() <= 0) {
                state.SkipWithError("server did not start");
                return;
            }
            errors += runClients(static_cast<int>(server.port()), assetTarget(server), keepAlive);
            server.stop();
        }
        leaked += openFileDescriptors() - fdsBefore;
    }
    state.counters["leaked_fds"] = leaked;
    reportRequests(state, errors);
    if (errors == 0 && leaked != 0)
        state.SkipWithError("file descriptors were left open");
}

// A port nobody listens on at the moment.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The same requests answered by nginx (when it is installed) from the same file: what a server
// built for nothing else does on this machine. Its listening socket is bound once the command that
// starts it has returned.
void runNginxRequests(benchmark::State& state, bool keepAlive)
{
    const QString nginx = QStringLiteral("/usr/sbin/nginx");
    if (!QFile::exists(nginx)) {
        state.SkipWithError("nginx is not installed (Debian package nginx-light)");
        return;
    }
    QTemporaryDir root;
    const QString package = writePackage(root, kFileSize);
    const int port = freePort();
    const QString config = root.filePath(QStringLiteral("nginx.conf"));
    {
        QFile file(config);
        if (package.isEmpty() || port <= 0 || !file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the asset file or the configuration");
            return;
        }
        file.write(QStringLiteral("%1pid %2/nginx.pid; error_log %2/error.log; worker_processes auto;\n"
                                  "events { worker_connections 1024; }\n"
                                  "http { access_log off; keepalive_requests 1000; sendfile on;\n"
                                  "  server { listen 127.0.0.1:%3; root %4/assets/c1/1; } }\n")
                       .arg(::geteuid() == 0 ? QStringLiteral("user root; ") : QString(), root.path())
                       .arg(port)
                       .arg(package)
                       .toUtf8());
    }
    const QStringList arguments{QStringLiteral("-p"), root.path(), QStringLiteral("-c"), config};
    if (QProcess::execute(nginx, arguments) != 0) {
        state.SkipWithError("nginx did not start");
        return;
    }
    int errors = 0;
    for (auto _ : state)
        errors += runClients(port, "/1.dat", keepAlive);
    QProcess::execute(nginx, arguments + QStringList{QStringLiteral("-s"), QStringLiteral("stop")});
    reportRequests(state, errors);
}

void BM_AssetRequestsKeepAlive(benchmark::State& state)
{
    runRequests(state, true);
}

void BM_AssetRequestsNewConnections(benchmark::State& state)
{
    runRequests(state, false);
}

void BM_NginxRequestsKeepAlive(benchmark::State& state)
{
    runNginxRequests(state, true);
}

void BM_NginxRequestsNewConnections(benchmark::State& state)
{
    runNginxRequests(state, false);
}

void BM_LargeAssetMemory(benchmark::State& state)
{
    QTemporaryDir root;
    const auto library = makeLibrary(state, root, kLargeFileSize);
    if (!library)
        return;

    int errors = 0;
    long long peakGrowthKiB = 0;
    for (auto _ : state) {
        zqWebServer server(library);
        if (server.port() <= 0) {
            state.SkipWithError("server did not start");
            return;
        }
        const std::string target = assetTarget(server);
        resetPeakResidentSize();
        const long long before = statusKiB("VmRSS");
        std::atomic<int> failed = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < kLargeClients; ++c)
            clients.emplace_back([&] {
                httplib::Client client("127.0.0.1", static_cast<int>(server.port()));
                qint64 received = 0;
                const auto res = client.Get(target.c_str(), [&](const char*, size_t n) {
                    received += static_cast<qint64>(n);
                    return true;
                });
                if (!res || res->status != 200 || received != kLargeFileSize)
                    ++failed;
            });
        for (auto& t : clients)
            t.join();
        peakGrowthKiB = std::max(peakGrowthKiB, statusKiB("VmHWM") - before);
        errors += failed.load();
    }
    state.counters["errors"] = errors;
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peakGrowthKiB) / 1024.0;
    if (errors != 0)
        state.SkipWithError("some requests failed");
}

} // namespace

BENCHMARK(BM_AssetRequestsKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AssetRequestsNewConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NginxRequestsKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NginxRequestsNewConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LargeAssetMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
