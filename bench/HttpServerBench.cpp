// 10,000 asset requests from 16 concurrent clients on loopback, once over keep-alive connections
// and once with a new connection per request. Each run starts and stops its own server and fails
// when a request fails or a file descriptor is left open afterwards.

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
#include <latch>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 16;
constexpr int kRequests = 10'000;
constexpr qint64 kFileSize = 64 * 1024;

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
    const QString package = root.filePath(QStringLiteral("Bench.papyrant"));
    QDir().mkpath(package + QStringLiteral("/assets/c1/1"));
    QFile file(package + QStringLiteral("/assets/c1/1/1.dat"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(kFileSize, 'x')) != kFileSize) {
        state.SkipWithError("cannot write the asset file");
        return;
    }
    file.close();
    auto library = std::make_shared<BenchLibrary>(package);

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
            const QUrl url(server.assetURL(QStringLiteral("0123456789abcdefghjkmnpqrt"), false));
            const std::string target = (url.path() + QLatin1Char('?') + url.query(QUrl::FullyEncoded)).toStdString();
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
    state.counters["requests"] = benchmark::Counter(static_cast<double>(kRequests) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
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

} // namespace

BENCHMARK(BM_AssetRequestsKeepAlive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AssetRequestsNewConnections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
