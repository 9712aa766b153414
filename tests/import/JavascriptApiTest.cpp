#include "import/script/JavascriptApi.h"
#include "import/script/ScriptEnginePool.h"
#include "import/script/ScriptText.h"

#include "foundation/Decimal.h"

#include "import/ScriptFixture.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using scripttest::ScriptFolder;
using testsupport::LogCapture;

namespace {

// A short limit, so that the cases that run into it end quickly.
constexpr std::chrono::milliseconds kLimit{400};
// The engine's watchdog counts the processor time of the script's thread, which a busy machine
// spreads over more wall time: a script that runs into the limit has used at most the limit and
// the host's second of grace when its call ends, however long that took.
constexpr std::chrono::milliseconds kProcessorBound = kLimit + 1s;
// A call that only waits (for a script that never settles, say) ends within the limit and a
// moment: in half the default limit, so that a wait on the default rather than the host's limit
// shows.
constexpr std::chrono::milliseconds kWallBound = JavascriptApi::kDefaultTimeLimit / 2;

// The processor time the whole program has used so far.
std::chrono::microseconds processorTime()
{
    return std::chrono::microseconds(std::clock() * (1'000'000 / CLOCKS_PER_SEC));
}

const QString kScript = QStringLiteral(R"JS(
function answer(x) { return { echo: x, n: 2, f: 19.004 }; }
function number() { return 42; }
function thrower() { throw new Error("boom"); }
function endless() { for (;;) {} }
function log(level) { nativeLogInfo(level, "features.js", "hello"); return {}; }
function resolveObject(resolve, reject, x) { resolve({ got: x }); }
function resolveNull(resolve, reject) { resolve(null); }
function resolveNumber(resolve, reject) { resolve(7); }
function rejectReason(resolve, reject) { reject("no invoice here"); }
function neverSettles(resolve, reject) { }
function throwsAsync(resolve, reject) { throw new Error("async boom"); }
function endlessAsync(resolve, reject) { for (;;) {} }
async function afterAwait(resolve, reject, x) { await null; resolve({ later: x }); }
)JS");

class JavascriptApiTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.write(QStringLiteral("dump09"), kScript); }
    std::unique_ptr<JavascriptApi> makeHost(const QString& name = QStringLiteral("dump09"))
    {
        return std::make_unique<JavascriptApi>(name, QStringLiteral("js-test"), folder.path(), kLimit);
    }
    // The blocking call is refused on the main thread: run it on a worker.
    std::optional<QVariantMap> blocking(JavascriptApi& host, const QString& method, const QVariantList& args = {})
    {
        std::optional<QVariantMap> result;
        // Only a guard against a call that never returns: how long a call may take is each test's.
        EXPECT_TRUE(testsupport::runOnWorker([&] { result = host.callBlockingReturningObject(method, args); }, 60000));
        return result;
    }

    ScriptFolder folder;
    LogCapture log;
};

TEST_F(JavascriptApiTest, SynchronousCallGivesTheReturnedObjectAsAMap)
{
    auto host = makeHost();
    const auto result = host->call(QStringLiteral("answer"), {QStringLiteral("März")});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value(QStringLiteral("echo")).toString(), QStringLiteral("März"));
    EXPECT_EQ(result->value(QStringLiteral("n")).toLongLong(), 2);
    EXPECT_EQ(result->value(QStringLiteral("f")).value<Decimal>(), Decimal::fromString(u"19.004"));
    EXPECT_EQ(log.count(QStringLiteral("#js"), MuraLog::Warning), 0);
}

TEST_F(JavascriptApiTest, SynchronousCallOfANumberGivesNothingAndLogsNothing)
{
    auto host = makeHost();
    log.clear();
    EXPECT_FALSE(host->call(QStringLiteral("number"), {}));
    EXPECT_EQ(log.count(), 0);
}

TEST_F(JavascriptApiTest, MissingFunctionIsReportedByEachKindOfCall)
{
    auto host = makeHost();
    EXPECT_FALSE(host->call(QStringLiteral("nope"), {}));
    EXPECT_TRUE(log.contains(QStringLiteral("#js Method with name nope not found"), MuraLog::Warning));
    EXPECT_FALSE(blocking(*host, QStringLiteral("nope")));
    EXPECT_TRUE(log.contains(QStringLiteral("#js JavaScript method 'nope' not found in context"), MuraLog::Warning));

    std::optional<JavascriptError> error;
    host->callAsyncWithCompletionHandler(QStringLiteral("nope"), {}, [&](const JavascriptApi::AsyncResult& r) {
        error = r.ok() ? std::nullopt : std::optional(r.error());
    });
    EXPECT_EQ(error, JavascriptError::error(QStringLiteral("JavaScript method 'nope' not found")));
}

// Each failure gives nothing, within the time limit, and the same host serves the next call.
TEST_F(JavascriptApiTest, FailuresEndWithinTheLimitAndTheHostGoesOn)
{
    struct Case
    {
        const char* method;
        bool blocking;
        bool spins;         // runs until the watchdog stops it
        const char* logged; // a warning that must be there
    };
    const Case cases[] = {
        {"thrower", false, false, "#js runtime exception: Error: boom"},
        {"endless", false, true, "#js runtime exception: "},
        {"resolveNull", true, false, "#js resolve called with undefined or null value"},
        {"rejectReason", true, false, "#js Error: reject(\"no invoice here\")"},
        {"neverSettles", true, false, "#js JavaScript method 'neverSettles' timed out after 0.4 seconds"},
        {"throwsAsync", true, false, "#js Error calling JavaScript method 'throwsAsync': Error: async boom"},
        {"endlessAsync", true, true, "#js Error: error("},
    };
    auto host = makeHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        log.clear();
        const auto start = std::chrono::steady_clock::now();
        const auto used = processorTime();
        const QString method = QString::fromLatin1(c.method);
        EXPECT_FALSE(c.blocking ? blocking(*host, method) : host->call(method, {}));
        EXPECT_LT(processorTime() - used, kProcessorBound);
        if (!c.spins) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, kWallBound);
        }
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged), MuraLog::Warning));
        EXPECT_TRUE(host->call(QStringLiteral("answer"), {1}));
    }
}

// The exception a promise-style call raises ends the call with the exception's text; the handler
// it installed still hears of exceptions of later calls on the host.
TEST_F(JavascriptApiTest, ExceptionOfAnAsynchronousCallBecomesItsError)
{
    auto host = makeHost();
    std::vector<JavascriptError> errors;
    host->callAsyncWithCompletionHandler(QStringLiteral("throwsAsync"), {}, [&](const JavascriptApi::AsyncResult& r) {
        if (!r.ok())
            errors.push_back(r.error());
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front(),
              JavascriptError::error(QStringLiteral("Error calling JavaScript method: Error: async boom")));
    EXPECT_FALSE(log.contains(QStringLiteral("#js exception: ")));

    EXPECT_FALSE(host->call(QStringLiteral("thrower"), {}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.back(), JavascriptError::error(QStringLiteral("Error: boom")));
    EXPECT_TRUE(log.contains(QStringLiteral("#js exception: Error: boom"), MuraLog::Warning));
}

TEST_F(JavascriptApiTest, BlockingCallGivesTheResolvedObject)
{
    auto host = makeHost();
    const auto result = blocking(*host, QStringLiteral("resolveObject"), {QStringLiteral("x")});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value(QStringLiteral("got")).toString(), QStringLiteral("x"));
    // Resolved from a pending job, once the function itself has returned.
    const auto later = blocking(*host, QStringLiteral("afterAwait"), {3});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->value(QStringLiteral("later")).toLongLong(), 3);
}

TEST_F(JavascriptApiTest, ResolvingWithANumberGivesNothingWithoutTheNullWarning)
{
    auto host = makeHost();
    EXPECT_FALSE(blocking(*host, QStringLiteral("resolveNumber")));
    EXPECT_FALSE(log.contains(QStringLiteral("undefined or null")));
}

TEST_F(JavascriptApiTest, BlockingCallOnTheMainThreadNeverRunsTheScript)
{
    folder.write(QStringLiteral("dump08"), QStringLiteral("var runs = 0; function f(resolve) { runs++; resolve({}); }"
                                                          "function count() { return { runs: runs }; }"));
    auto host = makeHost(QStringLiteral("dump08"));
    EXPECT_FALSE(host->callBlockingReturningObject(QStringLiteral("f"), {}));
    EXPECT_TRUE(log.contains(QStringLiteral("#js callBlockingReturningString should not be called on the main thread!"),
                             MuraLog::Warning));
    EXPECT_EQ(host->call(QStringLiteral("count"), {})->value(QStringLiteral("runs")).toLongLong(), 0);
}

TEST_F(JavascriptApiTest, NativeLogWritesOneLineWithTheScriptsSourceAndName)
{
    auto host =
        std::make_unique<JavascriptApi>(QStringLiteral("dump09"), QStringLiteral("js-features"), folder.path(), kLimit);
    log.clear();
    ASSERT_TRUE(host->call(QStringLiteral("log"), {4}));
    ASSERT_EQ(log.count(QStringLiteral("hello")), 1);
    const MuraLog::Entry entry = log.entries().constLast();
    EXPECT_EQ(entry.level, MuraLog::Info);
    EXPECT_EQ(entry.file, QStringLiteral("features.js"));
    EXPECT_EQ(entry.context, QStringLiteral("features.js"));
    EXPECT_EQ(entry.function, QStringLiteral("js-features"));
    EXPECT_EQ(entry.line, -1);
    // A level that is no number logs nothing.
    ASSERT_TRUE(host->call(QStringLiteral("log"), {QVariant()}));
    EXPECT_EQ(log.count(QStringLiteral("hello")), 1);
}

TEST_F(JavascriptApiTest, MissingResourceLeavesAnEmptyHost)
{
    auto host = makeHost(QStringLiteral("dump07"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("#js Failed to find script resource dump07.bin in bundle "), MuraLog::Error));
    EXPECT_TRUE(log.contains(QStringLiteral("#js No script found for dump07"), MuraLog::Error));
    EXPECT_FALSE(host->call(QStringLiteral("answer"), {}));
    EXPECT_TRUE(log.contains(QStringLiteral("#js Method with name answer not found")));
}

TEST_F(JavascriptApiTest, ScriptIsReadOnceAndAFailedLoadIsTriedAgain)
{
    const int before = scripttext::fileReadCount();
    auto first = makeHost();
    auto second = makeHost();
    EXPECT_EQ(scripttext::fileReadCount(), before + 1);
    EXPECT_TRUE(second->call(QStringLiteral("answer"), {}));

    folder.writeRaw(QStringLiteral("dump06"), QByteArray("not gzip at all"));
    auto damaged = makeHost(QStringLiteral("dump06"));
    EXPECT_TRUE(log.contains(QStringLiteral("#js error getScript: "), MuraLog::Warning));
    folder.write(QStringLiteral("dump06"), kScript);
    auto repaired = makeHost(QStringLiteral("dump06"));
    EXPECT_TRUE(repaired->call(QStringLiteral("answer"), {}));
}

TEST_F(JavascriptApiTest, DamagedFilesAreRefused)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"dump05", scripttest::gzip("function a() {}").left(12), "#js error getScript: "},
        {"dump04", scripttest::gzip(QByteArray("var s = '\xff\xfe';")),
         "#js Failed to decode script as UTF-8 for dump04 with "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeRaw(QString::fromLatin1(c.name), c.bytes);
        auto host = makeHost(QString::fromLatin1(c.name));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged)));
        EXPECT_TRUE(log.contains(QStringLiteral("#js No script found for ") + QString::fromLatin1(c.name)));
    }
}

TEST_F(JavascriptApiTest, EvaluationErrorLogsTheSyntaxLineOnlyBeforeInitialisation)
{
    folder.write(QStringLiteral("dump03"), QStringLiteral("function ok() { return {}; }\nthrow new Error('at load');"));
    auto broken = makeHost(QStringLiteral("dump03"));
    EXPECT_TRUE(log.contains(QStringLiteral("#js runtime exception: Error: at load"), MuraLog::Warning));
    EXPECT_TRUE(log.contains(QStringLiteral("#js JavaScript initialization failed due to syntax error: Error: at load"),
                             MuraLog::Error));
    EXPECT_TRUE(log.contains(QStringLiteral("#js Failed to evaluate JavaScript for dump03"), MuraLog::Error));
    // What the evaluation defined before the error is there.
    EXPECT_TRUE(broken->call(QStringLiteral("ok"), {}));

    auto good = makeHost();
    log.clear();
    EXPECT_FALSE(good->call(QStringLiteral("thrower"), {}));
    EXPECT_EQ(log.count(QStringLiteral("#js runtime exception: ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("initialization failed")), 0);
}

// Hosts on several threads at once, and one host entered by several threads, each get their answers.
TEST_F(JavascriptApiTest, CallsFromSeveralThreadsAtOnce)
{
    auto shared = makeHost();
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            auto own = makeHost();
            for (int i = 0; i < 20; ++i) {
                const auto a = own->call(QStringLiteral("answer"), {t * 100 + i});
                const auto b = shared->callBlockingReturningObject(QStringLiteral("resolveObject"), {t * 100 + i});
                if (a && a->value(QStringLiteral("echo")).toInt() == t * 100 + i && b
                    && b->value(QStringLiteral("got")).toInt() == t * 100 + i)
                    ++answers;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answers.load(), 6 * 20);
}

// Each host has a fresh global context of its own, in one of the pool's engines: what a script
// defined in one host is not there in the next, and hosts made one after another reuse the
// engines instead of making threads.
TEST_F(JavascriptApiTest, HostsAreIsolatedAndTheirEnginesReused)
{
    folder.write(QStringLiteral("dump08"), QStringLiteral("var seen = typeof leaked; var leaked = 1;"
                                                          "function look() { return { seen: seen }; }"));
    for (int i = 0; i < 3 * ScriptEnginePool::shared().size(); ++i) {
        JavascriptApi host(QStringLiteral("dump08"), QStringLiteral("js-test"), folder.path(), kLimit);
        const auto answer = host.call(QStringLiteral("look"), {});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->value(QStringLiteral("seen")).toString(), QStringLiteral("undefined"));
    }
    EXPECT_LE(ScriptEnginePool::shared().enginesMade(), ScriptEnginePool::shared().size());
}

// An engine keeps each script it has evaluated: hosts of the same resource name in other folders,
// made one after another so that an idle engine runs both, each get their own script, and a
// script that does not parse is still reported whenever its host is made.
TEST_F(JavascriptApiTest, EnginesKeepEachFoldersOwnScript)
{
    ScriptFolder other;
    other.write(QStringLiteral("dump09"), QStringLiteral("function answer() { return { other: true }; }"));
    other.write(QStringLiteral("dump02"), QStringLiteral("function answer( { return {}; }"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool mine = i % 2 == 0;
        JavascriptApi host(QStringLiteral("dump09"), QStringLiteral("js-test"), mine ? folder.path() : other.path(),
                           kLimit);
        const auto answer = host.call(QStringLiteral("answer"), {7});
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->contains(QStringLiteral("echo")), mine);
        EXPECT_EQ(answer->value(QStringLiteral("other")).toBool(), !mine);
    }
    for (int i = 0; i < 2; ++i) {
        log.clear();
        JavascriptApi broken(QStringLiteral("dump02"), QStringLiteral("js-test"), other.path(), kLimit);
        EXPECT_TRUE(
            log.contains(QStringLiteral("#js Failed to evaluate JavaScript for dump02: SyntaxError"), MuraLog::Error));
        EXPECT_FALSE(broken.call(QStringLiteral("answer"), {}));
    }
}

// A call held where the engine's watchdog cannot stop it (here: a completion the test holds
// behind a gate, native code inside the call; in the wild: a regular expression that backtracks
// for minutes) gives nothing once the limit and the grace have passed, its engine is given up,
// and the next host gets one that works. The held engine finishes on its own once let go.
TEST_F(JavascriptApiTest, ScriptTheWatchdogCannotStopIsGivenUpAtTheLimit)
{
    auto gate = std::make_shared<testsupport::Gate>();
    const int abandonedBefore = ScriptEnginePool::shared().abandonedBusy();
    auto host = makeHost();
    std::optional<JavascriptError> error;
    const auto start = std::chrono::steady_clock::now();
    host->callAsyncWithCompletionHandler(QStringLiteral("resolveObject"), {1},
                                         [gate, &error](const JavascriptApi::AsyncResult& result) {
                                             if (result.ok())
                                                 gate->wait(); // on the engine's thread
                                             else
                                                 error = result.error();
                                         });
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWallBound);
    EXPECT_EQ(error,
              JavascriptError::error(QStringLiteral("JavaScript method 'resolveObject' did not finish in time")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("did not stop calling resolveObject within 0.4 seconds"), MuraLog::Warning));
    EXPECT_FALSE(host->hasEngine());
    EXPECT_FALSE(host->call(QStringLiteral("answer"), {}));
    host.reset(); // dropped at once, while its old engine is still held
    EXPECT_EQ(ScriptEnginePool::shared().abandonedBusy(), abandonedBefore + 1);

    auto next = makeHost();
    EXPECT_TRUE(next->call(QStringLiteral("answer"), {}));
    gate->release();
}

} // namespace
