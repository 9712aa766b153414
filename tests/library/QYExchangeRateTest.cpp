/*
 * Drives the exchange-rate updater against a real rate service whose answers come from files in a
 * temporary folder. A test writes an answer under the name the service gives to a date, then asks
 * for an update; the rate is turned round, multiplied with the gross and written into the fake
 * document. The asynchronous route goes through the fake context, which finds the document again
 * by its uid, runs the write on the main thread and counts the saves. Tests of that route
 * therefore have to pump the main loop before they look at results.
 */
#include "library/QYExchangeRate.h"

#include "foundation/UserDefaults.h"
#include "library/ExchangeRateDocument.h"
#include "library/ExchangeRateDocumentContext.h"
#include "library/ExchangeRateService.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct FakeDocument : ExchangeRateDocument
{
    QString m_uid = QStringLiteral("doc1");
    QString m_currency = QStringLiteral("USD");
    QString m_default = QStringLiteral("EUR");
    std::optional<QDateTime> m_date;
    // With a gross of 100 the expected amount can be read off the rate: 100 × 0.8 = 80.
    std::optional<Decimal> m_gross = Decimal(100);

    int writes = 0;
    Decimal rate, amount;
    QDateTime rateDate;

    QString uid() const override { return m_uid; }
    QString currencyCode() const override { return m_currency; }
    QString defaultCurrencyCode() const override { return m_default; }
    std::optional<QDateTime> date() const override { return m_date; }
    std::optional<Decimal> gross() const override { return m_gross; }
    void setExchangeRate(const Decimal& r, const QDateTime& d, const Decimal& a) override
    {
        // Counted apart from the values, so that a test can tell "not written" from "written with
        // the same values".
        ++writes;
        rate = r;
        rateDate = d;
        amount = a;
    }
};

// A context whose queue is the main thread, like the library's main context.
struct FakeContext : ExchangeRateDocumentContext
{
    FakeDocument* document = nullptr;
    int saves = 0;

    void performBlockAndWait(const std::function<void()>& block) override
    {
        // Already on the main thread the block runs directly, because a blocking queued call to
        // one's own thread would wait for itself for ever. From another thread the caller is held
        // until the main loop gets to the block.
        if (QThread::currentThread() == qApp->thread())
            block();
        else
            QMetaObject::invokeMethod(qApp, block, Qt::BlockingQueuedConnection);
    }
    ExchangeRateDocument* liveDocument(const QString& uid) override
    {
        // The uid is compared at the time of the call, and a cleared pointer plays a deleted
        // document.
        return document && document->uid() == uid ? document : nullptr;
    }
    void saveAndHandleError() override { ++saves; }
};

class QYExchangeRateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cacheDir.isValid());
        ExchangeRateService::Options options;
        options.cacheDirectory = cacheDir.path();
        options.defaults = &settings; // no host: fetches of recent days fail
        service = std::make_unique<ExchangeRateService>(options);
        updater = std::make_unique<QYExchangeRate>(*service);
        context->document = &doc;
        doc.m_date = tenDaysAgo;
    }

    void cacheAnswer(const QDateTime& date, const QByteArray& answer)
    {
        // The name must be the service's own text for the date, or the lookup misses the file.
        // Leaving the function closes the file, so the bytes are on disk before the updater asks
        // for them.
        QFile f(cacheDir.filePath(service->dateText(date)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(answer);
    }

    // Order matters here: the settings path is built from this folder, and the updater, which is
    // made from the service, is destroyed before it.
    QTemporaryDir cacheDir;
    UserDefaults settings{cacheDir.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<ExchangeRateService> service;
    std::unique_ptr<QYExchangeRate> updater;
    FakeDocument doc;
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>();
    // Taken once per test, so the date handed back can be compared exactly, to the millisecond.
    const QDateTime tenDaysAgo = QDateTime::currentDateTime().addDays(-10);
};

TEST_F(QYExchangeRateTest, CachedRateFillsRateDateAndRoundedAmount)
{
    // The answer quotes 1.25 for USD and the document receives the inverse: 1 / 1.25 = 0.8.
    cacheAnswer(tenDaysAgo, "USD\t1.25\n");
    EXPECT_TRUE(updater->updateExchangeRateFromCache(doc));
    EXPECT_EQ(doc.writes, 1);
    EXPECT_EQ(doc.rate, Decimal::fromString(u"0.8"));
    EXPECT_EQ(doc.rateDate, tenDaysAgo);
    EXPECT_EQ(doc.amount, Decimal(80));
}

TEST_F(QYExchangeRateTest, AmountRoundsHalfAwayFromZero)
{
    // A rate of 1 leaves the gross as it is, so only the rounding shows. 10.005 lies exactly in
    // the middle and goes to 10.01, where rounding half to even would give 10.00. A missing gross
    // counts as 0.
    cacheAnswer(tenDaysAgo, "USD\t1\n");
    const struct
    {
        std::optional<Decimal> gross;
        const char16_t* amount;
    } cases[] = {
        {Decimal::fromString(u"10.005"), u"10.01"},
        {Decimal::fromString(u"-10.005"), u"-10.01"},
        {Decimal::fromString(u"12.344"), u"12.34"},
        {std::nullopt, u"0"},
    };
    for (const auto& c : cases) {
        doc.m_gross = c.gross;
        ASSERT_TRUE(updater->updateExchangeRateFromCache(doc));
        EXPECT_EQ(doc.amount, Decimal::fromString(c.amount)) << doc.amount.toString().toStdString();
    }
}

TEST_F(QYExchangeRateTest, NothingToDoOrNothingCached)
{
    doc.m_currency = QStringLiteral("EUR");
    // True means that nothing remains to be fetched, not that something was written: the write
    // count is still 0 at the end of this part.
    EXPECT_TRUE(updater->updateExchangeRateFromCache(doc));
    doc.m_currency = QString();
    EXPECT_TRUE(updater->updateExchangeRateFromCache(doc));
    // A recent day is never read from disk, and memory is empty.
    doc.m_currency = QStringLiteral("USD");
    doc.m_date = QDateTime::currentDateTime();
    cacheAnswer(*doc.m_date, "USD\t1.25\n");
    EXPECT_FALSE(updater->updateExchangeRateFromCache(doc));
    EXPECT_EQ(doc.writes, 0);

    testsupport::LogCapture log;
    doc.m_currency = QStringLiteral("EUR");
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    doc.m_currency = QStringLiteral("USD");
    doc.m_uid = QString();
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    // The loop is not pumped first, so both messages must be logged before the calls return. A
    // null uid appears as "nil".
    EXPECT_TRUE(log.contains(QStringLiteral("#exchange No exchange rate update needed for document with ID: doc1")));
    EXPECT_TRUE(log.contains(QStringLiteral("#exchange No exchange rate update needed for document with ID: nil")));
}

TEST_F(QYExchangeRateTest, LookupDateIsTheDocumentDateOrStartOfToday)
{
    EXPECT_EQ(QYExchangeRate::lookupDate(tenDaysAgo), tenDaysAgo);
    EXPECT_EQ(QYExchangeRate::lookupDate(std::nullopt), QDate::currentDate().startOfDay());
}

TEST_F(QYExchangeRateTest, AsyncUpdateWritesAndSavesOnTheContextQueue)
{
    cacheAnswer(tenDaysAgo, "USD\t1.25\n");
    testsupport::LogCapture log;
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    // Waiting for the save is enough, as the document is expected to be written before it is
    // saved.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return context->saves == 1; }));
    EXPECT_EQ(doc.writes, 1);
    EXPECT_EQ(doc.amount, Decimal(80));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "#exchange Asynchronously updated exchange rate for document ID: doc1 from USD to EUR with rate: 0.8")));
}

TEST_F(QYExchangeRateTest, LateAnswerForAnOldRequestIsDropped)
{
    // CHF is in the answer too, so the drop below comes from the changed currency and not from a
    // missing rate.
    cacheAnswer(tenDaysAgo, "USD\t1.25\nCHF\t0.5\n");
    testsupport::LogCapture log;
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    doc.m_currency = QStringLiteral("CHF"); // edited before the USD answer is written
    ASSERT_TRUE(testsupport::pumpUntil([&] { return log.contains(QStringLiteral("Dropped outdated exchange rate")); }));
    EXPECT_EQ(doc.writes, 0);
    EXPECT_EQ(context->saves, 0);
}

TEST_F(QYExchangeRateTest, DeletedDocumentOrFailedFetchChangesNothing)
{
    cacheAnswer(tenDaysAgo, "USD\t1.25\n");
    testsupport::LogCapture log;
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    // The document object itself still exists; only the lookup by uid now fails, which is what has
    // to stop the write.
    context->document = nullptr; // soft-deleted meanwhile
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return log.contains(QStringLiteral("#exchange Document not found for ID: doc1")); }));

    // No host is configured here, so the fetch of a recent day fails, and the warning says why.
    context->document = &doc;
    doc.m_date = QDateTime::currentDateTime();
    updater->asyncUpdateExchangeRateForDocument(doc, context);
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return log.contains(
            QStringLiteral("#exchange Error updating exchange rate for document ID: doc1 - No exchange-rate source is "
                           "configured (the setting \"ExchangeRateHost\" is empty)"),
            MuraLog::Warning);
    }));
    // Covers both halves of the test: neither the vanished document nor the failed fetch led to a
    // write.
    EXPECT_EQ(doc.writes, 0);
    EXPECT_EQ(context->saves, 0);
}

} // namespace
