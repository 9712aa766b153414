/*
 * Checks the exchange-rate service from parsing an answer to fetching, caching and refusing,
 * against an HTTP endpoint on the local machine. The parser is tested alone with a table of texts.
 * The other tests share a fixture that points the service's settings at the endpoint, gives it a
 * temporary cache folder and turns its callback into a blocking call. A test sets the endpoint's
 * behaviour first, then fetches, and reads the endpoint's recorded queries to tell a network
 * answer from a cached one.
 */
#include "library/ExchangeRateService.h"

#include "RateEndpoint.h"
#include "foundation/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {

using Kind = ExchangeRateError::Kind;

const QString kAnswer = QStringLiteral("USD\t1.0850\nCHF\t0.9612\tignored\n");
// Letters, digits, dot and hyphen need no escaping in a URL, so a test can compare the raw query
// with this text.
const QString kToken = QStringLiteral("Abc.def-1234567890xyzQ");

// Answers with the usual rates unless a test says otherwise.
class FakeEndpoint : public testsupport::RateEndpoint
{
public:
    FakeEndpoint() : RateEndpoint(kAnswer.toStdString()) {}
};

class ExchangeRateServiceTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body but still runs TearDown, which therefore has to
    // cope with a service that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(cacheDir.isValid());
        ASSERT_GT(endpoint.port(), 0);
        defaults().setValue(ExchangeRateService::hostKey(), QStringLiteral("127.0.0.1:%1").arg(endpoint.port()));
        defaults().setValue(ExchangeRateService::tokenKey(), kToken);
        makeService();
    }
    void TearDown() override
    {
        // Let go of a request the endpoint may still be holding before the service is destroyed.
        // This also runs after tests that held nothing or have already released.
        endpoint.release();
        service.reset();
    }
    UserDefaults& defaults() { return settings; }

    void makeService(int requestTimeoutMs = 5000, int resourceTimeoutMs = 10000)
    {
        // The old service goes before its successor is built, so two of them never share the cache
        // folder and settings.
        service.reset();
        ExchangeRateService::Options options;
        options.scheme = QStringLiteral("http");
        options.cacheDirectory = cacheDir.path();
        options.requestTimeoutMs = requestTimeoutMs;
        options.resourceTimeoutMs = resourceTimeoutMs;
        // A fixed zone keeps the expected day texts independent of the zone of the machine running
        // the tests.
        options.timeZone = QTimeZone("Europe/Berlin");
        // Only a pointer is handed over, so the settings object has to outlive the service.
        options.defaults = &settings;
        service = std::make_unique<ExchangeRateService>(options);
    }

    ExchangeRateResult fetch(const QString& from, const QString& to, const QDateTime& date)
    {
        // The callback shares ownership of the promise: if the wait below gives up and this
        // function returns, a late completion still finds a live object. A second completion would
        // make set_value throw.
        auto promise = std::make_shared<std::promise<ExchangeRateResult>>();
        auto future = promise->get_future();
        // The wait below blocks this thread without running an event loop, so the completion has
        // to arrive during this call or from another thread.
        service->fetchExchangeRate(from, to, date, [promise](const ExchangeRateResult& r) { promise->set_value(r); });
        // The service's own time limits end every request well before this; a completion that
        // never comes fails the test instead of hanging it.
        if (future.wait_for(std::chrono::milliseconds(testsupport::kWaitLimitMs)) != std::future_status::ready) {
            ADD_FAILURE() << "no completion";
            return ExchangeRateError(Kind::transportError, QStringLiteral("no completion"));
        }
        return future.get();
    }

    void writeCacheFile(const QDateTime& date, const QString& text)
    {
        // The cache file is named by the day text alone, without an extension, and the service
        // itself supplies that text. The file is flushed and closed when f goes out of scope.
        QFile f(cacheDir.filePath(service->dateText(date)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // Members are destroyed in reverse order, so the service goes before the endpoint, the
    // settings and the folders it works with. settingsDir must also precede settings, whose
    // initializer uses its path.
    QTemporaryDir cacheDir;
    QTemporaryDir settingsDir;
    UserDefaults settings{settingsDir.filePath(QStringLiteral("defaults.ini"))};
    FakeEndpoint endpoint;
    std::unique_ptr<ExchangeRateService> service;
    // Read once per test, so the request, the cache lookup and the file name agree on the day even
    // if midnight passes meanwhile.
    const QDateTime today = QDateTime::currentDateTime();
};

TEST(ExchangeRateParseTest, RatesFromOneAnswer)
{
    const QDateTime date = QDateTime::currentDateTime();
    // answer, from, to, expected rate ("" = no rate: the failing code)
    struct Case
    {
        const char* answer;
        const char* from;
        const char* to;
        // The rate is the target's value divided by the source's: USD to CHF is 0.9612 / 1.0850 =
        // 0.8858..., and USD to EUR is 1 / 1.0850 = 0.9216.... A null pointer here marks a row
        // that must fail.
        const char* rate;
        // For a failing row, the currency code the error must report as its detail. It can be the
        // source or the target: in the row with -1, USD is the target.
        const char* missing;
    } cases[] = {
        {"USD\t1.0850\nCHF\t0.9612", "USD", "CHF", "0.88589861751152073732718894009216589862", nullptr},
        {"USD\t1.0850\r\nCHF\t0.9612\r\n", "USD", "CHF", "0.88589861751152073732718894009216589862", nullptr},
        {"\n\nUSD\t1.0850\u2028CHF\t0.9612\rjunk line\n", "USD", "CHF", "0.88589861751152073732718894009216589862",
         nullptr},
        // The base currency counts 1 when it is not listed.
        {"USD\t1.0850\nCHF\t0.9612", "USD", "EUR", "0.92165898617511520737327188940092165899", nullptr},
        {"USD\t1.0850\nCHF\t0.9612", "EUR", "USD", "1.085", nullptr},
        // A later line wins.
        {"USD\t2\nUSD\t1.2", "USD", "EUR", "0.83333333333333333333333333333333333333", nullptr},
        {"USD\t1.0850", "usd", "EUR", nullptr, "usd"},              // codes are case-sensitive
        {"USD\t1.0850\nCHF\t0.9612", "GBP", "CHF", nullptr, "GBP"}, // not listed: no rate, not 1
        {"USD\t1.0850\nCHF\t0.9612", "USD", "JPY", nullptr, "JPY"},
        {"USD\tabc\nCHF\t0.9612", "USD", "CHF", nullptr, "USD"}, // unreadable value
        {"USD\t0\nCHF\t0.9612", "USD", "CHF", nullptr, "USD"},   // would divide by zero
        {"USD\t-1\nCHF\t0.9612", "CHF", "USD", nullptr, "USD"},
        {"USD\t1.0850\nUSD\tabc", "USD", "EUR", nullptr, "USD"},   // the later, broken line wins
        {"USD 1.0850\nCHF\t0.9612", "USD", "CHF", nullptr, "USD"}, // no tab: skipped
    };
    for (const auto& c : cases) {
        const auto result = ExchangeRateService::parseRates(QString::fromUtf8(c.answer), date, QLatin1String(c.from),
                                                            QLatin1String(c.to), QStringLiteral("EUR"));
        if (c.rate) {
            // Stops at the first bad row, because the lines below read a value that exists only on
            // success.
            ASSERT_TRUE(result.ok()) << c.answer << " " << result.error().errorDescription().toStdString();
            // Compared as text, so all 38 significant digits of a repeating quotient count, and
            // 1.0850 / 1 must print as 1.085 without its trailing zero.
            EXPECT_EQ(result.value().rate.toString().toStdString(), c.rate) << c.answer;
            EXPECT_EQ(result.value().fromCurrency, QLatin1String(c.from));
            EXPECT_EQ(result.value().toCurrency, QLatin1String(c.to));
            EXPECT_EQ(result.value().date, date);
        } else {
            ASSERT_FALSE(result.ok()) << c.answer;
            EXPECT_EQ(result.error().kind(), Kind::currencyNotAvailable) << c.answer;
            EXPECT_EQ(result.error().detail(), QLatin1String(c.missing)) << c.answer;
        }
    }
    // A text with nothing in it gets an error of its own, distinct from the one for a currency
    // missing from a list.
    const auto empty =
        ExchangeRateService::parseRates(u"", date, QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("EUR"));
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().errorDescription(), QStringLiteral("No exchange rate data available"));
}

TEST_F(ExchangeRateServiceTest, FetchesOncePerDayAndServesThePairFromTheAnswer)
{
    // Capture starts before the first request, so the token check at the end covers the messages
    // of both fetches.
    testsupport::LogCapture log;
    const QDateTime date(QDate(2024, 3, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));
    const auto result = fetch(QStringLiteral("USD"), QStringLiteral("CHF"), date);
    ASSERT_TRUE(result.ok()) << result.error().errorDescription().toStdString();
    EXPECT_EQ(result.value().rate.toString(), QStringLiteral("0.88589861751152073732718894009216589862"));
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(endpoint.queries().size(), 1u);
    EXPECT_EQ(endpoint.queries()[0], "t=" + kToken.toStdString() + "&date=2024-03-15");

    // Another pair of the same day comes from memory.
    const auto again = fetch(QStringLiteral("CHF"), QStringLiteral("EUR"), date);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(endpoint.queries().size(), 1u);
    // The third pair from the same answer: EUR counts 1, so EUR to USD is 1.0850 / 1.
    EXPECT_EQ(service->cachedExchangeRate(QStringLiteral("EUR"), QStringLiteral("USD"), date),
              Decimal::fromString(u"1.085"));
    // ...and the answer is on disk, exactly as received.
    QFile file(cacheDir.filePath(QStringLiteral("2024-03-15")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), kAnswer);

    for (const auto& e : log.entries())
        EXPECT_FALSE(e.message.contains(kToken)) << e.message.toStdString();
}

// The day is taken in the service's zone, not in that of the date passed in. Midnight in Berlin on
// 15 March is 23:00 UTC on the 14th and must still give the 15th; 23:30 UTC on the 15th is 00:30
// in Berlin and gives the 16th.
TEST_F(ExchangeRateServiceTest, DayIsTheLocalCalendarDayOfTheInstant)
{
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(service->dateText(QDateTime(QDate(2024, 3, 15), QTime(0, 0), berlin)), QStringLiteral("2024-03-15"));
    EXPECT_EQ(service->dateText(QDateTime(QDate(2024, 3, 15), QTime(23, 30), QTimeZone::utc())),
              QStringLiteral("2024-03-16"));
    (void)fetch(QStringLiteral("USD"), QStringLiteral("CHF"), QDateTime(QDate(2024, 3, 15), QTime(0, 0), berlin));
    ASSERT_EQ(endpoint.queries().size(), 1u);
    // Compares from the date parameter to the end of the query, so the token plays no part and
    // nothing may follow the date.
    EXPECT_EQ(endpoint.queries()[0].substr(endpoint.queries()[0].find("&date=")), "&date=2024-03-15");
}

TEST_F(ExchangeRateServiceTest, AnswerWithoutTheCurrencyIsAnError)
{
    const auto result = fetch(QStringLiteral("USD"), QStringLiteral("GBP"), today);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Kind::currencyNotAvailable);
    EXPECT_EQ(result.error().errorDescription(), QStringLiteral("No exchange rate available for GBP"));
    EXPECT_FALSE(service->cachedExchangeRate(QStringLiteral("GBP"), QStringLiteral("EUR"), today).has_value());
    // A pair the cached answer cannot give goes to the network again.
    (void)fetch(QStringLiteral("GBP"), QStringLiteral("EUR"), today);
    EXPECT_EQ(endpoint.queries().size(), 2u);
}

TEST_F(ExchangeRateServiceTest, FailedAnswersAreErrorsAndNotCached)
{
    // The 500 row carries a readable rate to show that the status decides before the body does.
    // The 200 row ends in bytes that are not valid UTF-8, which must fail the whole answer
    // although a number precedes them.
    struct Case
    {
        int status;
        std::string body;
        Kind kind;
        const char* description;
    } cases[] = {
        {404, "", Kind::networkError, "Network error: "},
        {500, "USD\t1.0850", Kind::networkError, "Network error: "},
        {200, "USD\t1.08\xff\xfe", Kind::parsingError, "Failed to parse exchange rate data"},
    };
    for (const auto& c : cases) {
        endpoint.answer(c.status, c.body);
        const auto result = fetch(QStringLiteral("USD"), QStringLiteral("CHF"), today);
        ASSERT_FALSE(result.ok()) << c.status;
        EXPECT_EQ(result.error().kind(), c.kind) << c.status;
        // Only the beginning is compared, since a network error's text goes on with details.
        EXPECT_TRUE(result.error().errorDescription().startsWith(QLatin1String(c.description)))
            << result.error().errorDescription().toStdString();
        EXPECT_FALSE(QFile::exists(cacheDir.filePath(service->dateText(today))));
    }
    // One request per row: a failure is not remembered in a way that would hold back the next
    // fetch for the same day.
    EXPECT_EQ(endpoint.queries().size(), 3u);
}

// Unlike a failed answer, an empty one with status 200 is written to disk as a file of zero bytes.
// It still must not satisfy the next fetch, which brings the second query.
TEST_F(ExchangeRateServiceTest, EmptyAnswerIsCachedButFetchedAgain)
{
    endpoint.answer(200, "");
    const auto result = fetch(QStringLiteral("USD"), QStringLiteral("CHF"), today);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Kind::noDataAvailable);
    QFile file(cacheDir.filePath(service->dateText(today)));
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);

    endpoint.answer(200, kAnswer.toStdString());
    EXPECT_TRUE(fetch(QStringLiteral("USD"), QStringLiteral("CHF"), today).ok());
    EXPECT_EQ(endpoint.queries().size(), 2u);
}

TEST_F(ExchangeRateServiceTest, SilentServerTimesOut)
{
    // Replaces the fixture's service, whose limits of 5 and 10 seconds would make this test slow.
    // The endpoint must be holding before the fetch starts.
    makeService(/*requestTimeoutMs=*/200, /*resourceTimeoutMs=*/400);
    endpoint.hold();
    const auto result = fetch(QStringLiteral("USD"), QStringLiteral("CHF"), today);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind(), Kind::transportError);
    EXPECT_FALSE(result.error().errorDescription().isEmpty());
    endpoint.release();
    EXPECT_FALSE(service->cachedExchangeRate(QStringLiteral("USD"), QStringLiteral("CHF"), today).has_value());
}

TEST_F(ExchangeRateServiceTest, RefusesWithoutRequestForSameCurrencyOrMissingHost)
{
    auto result = fetch(QStringLiteral("EUR"), QStringLiteral("EUR"), today);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().errorDescription(), QStringLiteral("Source and target currencies are the same"));
    // The cache lookup answers 1 for identical currencies with nothing cached, while the fetch
    // treats the same pair as an error.
    EXPECT_EQ(service->cachedExchangeRate(QStringLiteral("EUR"), QStringLiteral("EUR"), today), Decimal(1));

    // Besides an empty host, the list has one with credentials and one with a path and query. The
    // setting may hold a host with a port, as in SetUp, but nothing that would change the rest of
    // the URL.
    for (const QString& host : {QString(), QStringLiteral("user:pw@127.0.0.1"), QStringLiteral("127.0.0.1/other?x=")}) {
        // The service made in SetUp picks up the new value, so the setting is read at each fetch
        // and not just at construction.
        defaults().setValue(ExchangeRateService::hostKey(), host);
        result = fetch(QStringLiteral("USD"), QStringLiteral("CHF"), today);
        ASSERT_FALSE(result.ok()) << host.toStdString();
        EXPECT_EQ(result.error().kind(), Kind::invalidCurrencyCode) << host.toStdString();
        // The text names the setting, not a currency code.
        EXPECT_TRUE(result.error().errorDescription().contains(ExchangeRateService::hostKey())) << host.toStdString();
        // The two sides must agree: the text about a missing source belongs to the empty host
        // alone, and the malformed hosts get another message.
        EXPECT_EQ(result.error().errorDescription().startsWith(QStringLiteral("No exchange-rate source")),
                  host.isEmpty());
    }
    EXPECT_TRUE(endpoint.queries().empty());
}

TEST_F(ExchangeRateServiceTest, DiskCacheServesOnlyDaysAtLeastSixDaysOld)
{
    // Ten and three days lie well to either side of the six-day limit, so the time of day cannot
    // tip the result.
    const QDateTime old = today.addDays(-10);
    const QDateTime recent = today.addDays(-3);
    writeCacheFile(old, QStringLiteral("USD\t2"));
    // The values 2 and 4 differ from the endpoint's 1.0850, so each rate reveals its origin: 1 / 2
    // = 0.5 comes from the old file, and 1.085 further down can only come from the network.
    writeCacheFile(recent, QStringLiteral("USD\t4"));

    EXPECT_EQ(service->cachedExchangeRate(QStringLiteral("USD"), QStringLiteral("EUR"), old),
              Decimal::fromString(u"0.5"));
    EXPECT_FALSE(service->cachedExchangeRate(QStringLiteral("USD"), QStringLiteral("EUR"), recent).has_value());

    // The old day's file was taken into memory: it answers even after the file is gone.
    QFile::remove(cacheDir.filePath(service->dateText(old)));
    const auto fromMemory = fetch(QStringLiteral("EUR"), QStringLiteral("USD"), old);
    ASSERT_TRUE(fromMemory.ok());
    EXPECT_EQ(fromMemory.value().rate, Decimal(2));
    EXPECT_TRUE(endpoint.queries().empty());

    // The recent day goes to the network, and its fresh answer replaces the file.
    const auto fetched = fetch(QStringLiteral("EUR"), QStringLiteral("USD"), recent);
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(fetched.value().rate, Decimal::fromString(u"1.085"));
    EXPECT_EQ(endpoint.queries().size(), 1u);
}

} // namespace
