#include "ModelFixture.h"

#include "model/LocalSchema.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <atomic>
#include <thread>

using namespace modeltest;

using SettingsRecords = ModelTest;

TEST_F(SettingsRecords, SharedRecordIsCreatedSavedAndReused)
{
    SettingsSchema* first = SettingsSchema::zqSingleton(moc.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->uid(), u"00000000000000000000000001"_qs);
    EXPECT_EQ(first->title(), u"Shared settings"_qs);
    EXPECT_FALSE(moc->hasChanges()) << "saved at once";
    EXPECT_EQ(SettingsSchema::zqSingleton(moc.get()), first);

    // A record marked deleted is still the library's settings record.
    first->setZqIsDeleted(true);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    EXPECT_EQ(SettingsSchema::zqSingleton(moc.get()), first);
    EXPECT_EQ(moc->zqCount(u"SettingsSchema"_qs), 1);
}

TEST_F(SettingsRecords, PerDeviceRecordsAreKeyedByDevice)
{
    LocalSchema* mine = LocalSchema::zqSingleton(moc.get());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->uid(), sync->device);
    EXPECT_EQ(mine->title(), u"Per device settings for "_qs + sync->device);
    EXPECT_FALSE(moc->hasChanges());

    sync->device = u"dev0000000000000000000000b"_qs;
    LocalSchema* theirs = LocalSchema::zqSingleton(moc.get());
    ASSERT_TRUE(theirs);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(moc->zqCount(u"LocalSchema"_qs), 2);
}

// The singleton may be asked for from a worker; it does its work on the context's queue.
TEST_F(SettingsRecords, SingletonFromPrivateContext)
{
    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    QString uid;
    std::atomic<bool> done{false};
    // The child's save moves the new record into the main context, so the main loop must run.
    std::thread worker([&] {
        child->performAndWait([&] { uid = SettingsSchema::zqSingleton(child.get())->uid(); });
        done = true;
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(uid, u"00000000000000000000000001"_qs);
}

TEST_F(SettingsRecords, IntegerSettingsHaveFloorsAndSaveAtOnce)
{
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    EXPECT_EQ(settings->zqFeaturePages(), 3);
    EXPECT_EQ(settings->zqJournal(), 1);
    EXPECT_EQ(settings->zqFinancialYearDay(), 1);
    EXPECT_EQ(settings->zqFinancialYearMonth(), 1);

    settings->setZqFeaturePages(5);
    settings->setZqFinancialYearMonth(7);
    EXPECT_EQ(settings->zqFeaturePages(), 5);
    EXPECT_EQ(settings->zqFinancialYearMonth(), 7);
    EXPECT_FALSE(moc->hasChanges()) << "integer settings are saved at once";

    settings->setZqFeaturePages(0);
    EXPECT_EQ(settings->zqFeaturePages(), 3);
    settings->setZqJournal(-4);
    EXPECT_EQ(settings->zqJournal(), 1);
}

TEST_F(SettingsRecords, ColumnJson)
{
    LocalSchema* local = LocalSchema::zqSingleton(moc.get());
    const QVariantList columns{QVariantMap{{u"key"_qs, u"a/b"_qs}, {u"width"_qs, qint64(80)}}};
    local->setZqExportColumns(columns);
    EXPECT_EQ(local->stringValue(u"lExportColumns"_qs), u"[{\"key\":\"a/b\",\"width\":80}]"_qs);
    EXPECT_EQ(local->zqExportColumns(), QVariant(columns));
    EXPECT_TRUE(moc->hasChanges()) << "the JSON setters do not save";

    local->setZqExportColumns(QVariant());
    EXPECT_TRUE(local->stringValue(u"lExportColumns"_qs).isNull());
    EXPECT_FALSE(local->zqExportColumns().isValid());

    local->setValue(u"lReportColumns"_qs, u""_qs);
    EXPECT_FALSE(local->zqReportColumns().isValid());
    local->setValue(u"lReportColumns"_qs, u"[1,"_qs);
    EXPECT_FALSE(local->zqReportColumns().isValid());
}

TEST_F(SettingsRecords, TaxRates)
{
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    EXPECT_TRUE(settings->zqTaxRates().isEmpty());

    settings->setZqTaxRates({{u"19"_qs, TaxRate{19}}, {u"7"_qs, TaxRate{7}}});
    EXPECT_EQ(settings->dataValue(u"sTaxRatesJson"_qs), QByteArray(R"({"19":{"rate":19},"7":{"rate":7}})"));
    EXPECT_EQ(settings->zqTaxRatesList(), (QList<Decimal>{Decimal(7), Decimal(19)}));
    EXPECT_EQ(settings->zqTaxRates().value(u"7"_qs), TaxRate{7});

    testsupport::LogCapture log;
    settings->setValue(u"sTaxRatesJson"_qs, QByteArray("{\"19\":"));
    EXPECT_TRUE(settings->zqTaxRates().isEmpty());
    EXPECT_EQ(log.count(u"Error decoding tax rates: "_qs, MuraLog::Warning), 1);
    settings->setValue(u"sTaxRatesJson"_qs, QByteArray(R"({"19":{"rate":"nineteen"}})"));
    EXPECT_TRUE(settings->zqTaxRatesList().isEmpty());
}
