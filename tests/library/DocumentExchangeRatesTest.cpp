/*
 * Runs exchange rate updates for stored documents against a local endpoint that can hold its
 * answers back. A document is saved first, its update is started, and the event loop is pumped
 * until the answer has changed the document or left a log line. Answers are cached, which the
 * synchronous update relies on. Since a document can change while its request is under way, the
 * last two tests alter it in that gap and check that the answer is not applied.
 */
#include "library/DocumentExchangeRates.h"
#include "library/ExchangeRateService.h"
#include "library/QYExchangeRate.h"

#include "model/DocumentSchema.h"
#include "model/ModelStore.h"

#include "foundation/UserDefaults.h"

#include "RateEndpoint.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::RateEndpoint;

// Gives each test its own store, settings and rate cache in temporary directories, so no rate
// fetched by one test is cached for another.
class DocumentExchangeRatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        workspace->setDefaultCurrency(QStringLiteral("EUR"));
        moc = setupStore(dir.filePath(QStringLiteral("db.sqlite")), workspace, ManagedObjectModel::sourceBundlePath());
        ASSERT_TRUE(moc);
        // The host setting and the http scheme below send the requests to the endpoint of this
        // fixture. Both settings are written before the service is constructed.
        defaults.setValue(ExchangeRateService::hostKey(), QStringLiteral("127.0.0.1:%1").arg(endpoint.port()));
        defaults.setValue(ExchangeRateService::tokenKey(), QStringLiteral("Abc.def-1234567890xyzQ"));
        ExchangeRateService::Options options;
        options.scheme = QStringLiteral("http");
        options.cacheDirectory = dir.filePath(QStringLiteral("xchange"));
        options.defaults = &defaults;
        service = std::make_unique<ExchangeRateService>(options);
        updater = std::make_unique<QYExchangeRate>(*service);
    }

    // Creates and saves a document. A null gross or an invalid date leaves that field unset. The
    // amount is parsed from text so that 10.005 is exact, which the rounding test needs.
    DocumentSchema* makeDocument(const QString& currency, const char* gross, const QDateTime& date)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc.get());
        doc->setValue(QStringLiteral("currencyCode"), currency);
        if (gross)
            doc->setValue(QStringLiteral("gross"),
                          QVariant::fromValue(Decimal::fromString(QString::fromLatin1(gross))));
        if (date.isValid())
            doc->setValue(QStringLiteral("date"), date);
        // The function returns a value, so the ASSERT macros, which return without one, cannot be
        // used here.
        EXPECT_TRUE(moc->zqSaveAndHandleError());
        return doc;
    }

    void asyncUpdate(DocumentSchema* doc)
    {
        // The record is gone when this function returns, before pumpUntil() runs the event loop to
        // take in the answer.
        DocumentExchangeRateRecord record(*doc);
        updater->asyncUpdateExchangeRateForDocument(record, DocumentExchangeRateContext::forContext(*moc));
    }

    // Gives "none" for a missing value, so a comparison fails with a readable message instead of
    // reading an empty optional.
    static QString text(const DocumentSchema* doc, const char* key)
    {
        const auto value = doc->decimalValue(QString::fromLatin1(key));
        return value ? value->toString() : QStringLiteral("none");
    }

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    // Members are initialised in this order and destroyed in reverse: settingsDir has to exist
    // before defaults, and updater goes before the service it was built on.
    UserDefaults defaults{settingsDir.filePath(QStringLiteral("defaults.ini"))};
    // Units of each currency for one of the home currency: CHF 2 gives a document rate of 1 / 2 =
    // 0.5. Other currencies have no line.
    RateEndpoint endpoint{"USD\t1\nCHF\t2\n"};
    AppWorkspacePtr workspace = std::make_shared<AppWorkspace>();
    ManagedObjectContextPtr moc;
    std::unique_ptr<ExchangeRateService> service;
    std::unique_ptr<QYExchangeRate> updater;
    const QDateTime day{QDate(2024, 3, 5), QTime(0, 0)};
};

TEST_F(DocumentExchangeRatesTest, FetchedRateWritesRateDateAndRoundedAmountAndSaves)
{
    DocumentSchema* doc = makeDocument(QStringLiteral("USD"), "10.005", day);
    DocumentSchema* negative = makeDocument(QStringLiteral("USD"), "-10.005", day);
    DocumentSchema* noGross = makeDocument(QStringLiteral("CHF"), nullptr, day);
    asyncUpdate(doc);
    asyncUpdate(negative);
    asyncUpdate(noGross);
    // Wait for all three, as nothing here fixes the order in which they finish.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return doc->decimalValue(QStringLiteral("amount")) && negative->decimalValue(QStringLiteral("amount"))
               && noGross->decimalValue(QStringLiteral("amount"));
    }));
    EXPECT_EQ(text(doc, "exchangeRate"), QStringLiteral("1"));
    // 10.005 lies halfway between two cents and goes to 10.01; the negative one goes to -10.01, so
    // halves round away from zero.
    EXPECT_EQ(text(doc, "amount"), QStringLiteral("10.01"));
    EXPECT_EQ(text(negative, "amount"), QStringLiteral("-10.01"));
    EXPECT_EQ(text(noGross, "exchangeRate"), QStringLiteral("0.5"));
    // A missing gross counts as zero: the rate is still written and the amount becomes 0.
    EXPECT_EQ(text(noGross, "amount"), QStringLiteral("0"));
    EXPECT_EQ(doc->dateValue(QStringLiteral("exchangeRateDate")), day);
    // The updater has saved its own changes.
    EXPECT_FALSE(moc->hasChanges());

    // The day's answer is cached now: the synchronous update needs no request.
    const int requests = endpoint.requests();
    DocumentSchema* later = makeDocument(QStringLiteral("CHF"), "3", day);
    DocumentExchangeRateRecord record(*later);
    // One answer covers all currencies of its day, so CHF is found without asking again; 3 * 0.5
    // gives 1.5.
    EXPECT_TRUE(updater->updateExchangeRateFromCache(record));
    EXPECT_EQ(text(later, "amount"), QStringLiteral("1.5"));
    EXPECT_EQ(endpoint.requests(), requests);
}

TEST_F(DocumentExchangeRatesTest, NothingToDoOrNoRateLeavesTheDocumentAlone)
{
    testsupport::LogCapture log;
    DocumentSchema* home = makeDocument(QStringLiteral("EUR"), "5", day);
    DocumentExchangeRateRecord homeRecord(*home);
    // EUR is the home currency. True here means that nothing was needed, and no rate is written,
    // as the end of the test checks.
    EXPECT_TRUE(updater->updateExchangeRateFromCache(homeRecord));
    asyncUpdate(home);
    EXPECT_TRUE(
        log.contains(QStringLiteral("#exchange No exchange rate update needed for document with ID: ") + home->uid()));

    // Not cached yet: the synchronous update reports it and changes nothing.
    DocumentSchema* foreign = makeDocument(QStringLiteral("USD"), "5", QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    DocumentExchangeRateRecord foreignRecord(*foreign);
    // False stands for a rate that is needed but not at hand.
    EXPECT_FALSE(updater->updateExchangeRateFromCache(foreignRecord));
    EXPECT_FALSE(foreign->decimalValue(QStringLiteral("amount")));

    // The answer has no line for the currency: an error, not a rate of 1.
    DocumentSchema* missing = makeDocument(QStringLiteral("JPY"), "5", day);
    asyncUpdate(missing);
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        return log.contains(QStringLiteral("#exchange Error updating exchange rate for document ID: ")
                            + missing->uid());
    }));
    EXPECT_FALSE(missing->decimalValue(QStringLiteral("exchangeRate")));
    EXPECT_EQ(home->decimalValue(QStringLiteral("exchangeRate")), std::nullopt);
}

TEST_F(DocumentExchangeRatesTest, ALateAnswerForAnOldCurrencyIsDropped)
{
    testsupport::LogCapture log;
    DocumentSchema* doc = makeDocument(QStringLiteral("USD"), "4", QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    // Keeps the answer back so that the document can be changed while the request is open.
    endpoint.hold();
    asyncUpdate(doc);
    // The request must have arrived before the currency changes, or it would not be made for USD.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return endpoint.requests() == 1; }));
    doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("CHF"));
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    endpoint.release();
    // The answer arrives and is dropped; the document keeps no USD rate.
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        // Dropping changes nothing in the document, so the log line is the sign that the answer
        // has been handled and the checks below mean something.
        return log.contains(QStringLiteral("#exchange Dropped outdated exchange rate for document ID: ") + doc->uid());
    }));
    EXPECT_FALSE(doc->decimalValue(QStringLiteral("exchangeRate")));
    // Nor may the dropped answer leave anything unsaved behind.
    EXPECT_FALSE(moc->hasChanges());
}

TEST_F(DocumentExchangeRatesTest, ALateAnswerForADeletedDocumentChangesNothing)
{
    testsupport::LogCapture log;
    DocumentSchema* doc = makeDocument(QStringLiteral("USD"), "4", QDateTime(QDate(2024, 4, 2), QTime(0, 0)));
    const QString uid = doc->uid();
    endpoint.hold();
    asyncUpdate(doc);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return endpoint.requests() == 1; }));
    // Deletion is a flag that is saved: the object can still be read at the end of the test, but
    // the updater no longer finds the document by its ID.
    doc->setZqIsDeleted(true);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    endpoint.release();
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return log.contains(QStringLiteral("#exchange Document not found for ID: ") + uid); }));
    EXPECT_FALSE(doc->decimalValue(QStringLiteral("exchangeRate")));
}

} // namespace
