// 10,000 asset requests from 16 concurrent clients on loopback, once over keep-alive connections
// and once with a new connection per request. Each run starts and stops its own server and fails
// when a request fails or a file descriptor is left open afterwards.
// Then the memory that 8 concurrent requests for a 256 MiB asset take: the peak resident size of
// the process above what it was before (the clients throw the bytes away as they come).

#include "library/WebServerAssetSource.h"
#include "library/zqWebServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <httplib.h>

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

int openFileDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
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
            const std::string target = assetTarget(server);
            std::atomic<int> failed = 0;
            std::atomic<int> next = 0;
            std::latch start(kClients);
            std::vector<std::thread> clients;
            for (int c = 0; c < kClients; ++c)
                clients.emplace_back([&] {
                    httplib::Client client("127.0.0.1", static_cast<int>(server.port()));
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
            server.stop();
            errors += failed.load();
        }
        leaked += openFileDescriptors() - fdsBefore;
    }
    state.counters["errors"] = errors;
    state.counters["leaked_fds"] = leaked;
    state.counters["requests"] = benchmark::Counter(
        static_cast<double>(kRequests) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (errors != 0)
        state.SkipWithError("some requests failed");
    else if (leaked != 0)
        state.SkipWithError("file descriptors were left open");
}

void BM_AssetRequestsKeepAlive(benchmark::State& state)
{
    runRequests(state, true);
}

void BM_AssetRequestsNewConnections(benchmark::State& state)
{
    runRequests(state, false);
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
BENCHMARK(BM_LargeAssetMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
