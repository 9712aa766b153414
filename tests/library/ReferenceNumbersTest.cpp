#include "library/ReferenceNumbers.h"
#include "library/LibraryCurrencies.h"
#include "library/LibraryTemplates.h"

#include "model/DocumentSchema.h"
#include "model/ModelStore.h"
#include "model/SettingsSchema.h"

#include "support/LogCapture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using T = BuiltInLibraryTemplates;

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        moc = setupStore(dir.filePath(QStringLiteral("db.sqlite")), std::make_shared<AppWorkspace>(),
                         ManagedObjectModel::sourceBundlePath());
        ASSERT_TRUE(moc);
        settings = SettingsSchema::zqSingleton(moc.get());
        ASSERT_TRUE(settings);
    }

    void setTemplate(const QVariantList& parts, qint64 counter)
    {
        settings->setValue(QStringLiteral("sTemplateReference"), T::serialize(parts));
        settings->setValue(QStringLiteral("sReferenceCounter"), counter);
    }

    QTemporaryDir dir;
    ManagedObjectContextPtr moc;
    SettingsSchema* settings = nullptr;
};

QVariantMap counterToken(const QVariant& option = {})
{
    return T::token(QStringLiteral("QYTokenCounter"), QStringLiteral("Counter"), QStringLiteral("counter"), option);
}

TEST_F(StoreTest, ReferenceNumberFollowsTheTemplateAndTheCounter)
{
    struct Case
    {
        QVariantList parts;
        QString expected;
    };
    const QList<Case> cases{
        {{counterToken()}, QStringLiteral("7")},
        {{QStringLiteral("INV-"), counterToken(4)}, QStringLiteral("INV-0007")},
        {{counterToken(1)}, QStringLiteral("7")},
        {{QStringLiteral("  "), QStringLiteral("\t ")}, QStringLiteral("")},
        {{QStringLiteral(" A  "), QStringLiteral("  B "), counterToken()}, QStringLiteral("A B 7")},
    };
    for (const Case& c : cases) {
        setTemplate(c.parts, 7);
        EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(settings), c.expected) << c.expected.toStdString();
    }
    settings->setValue(QStringLiteral("sTemplateReference"), QStringLiteral("%%% not base64"));
    EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(settings), QStringLiteral(""));
    EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(nullptr), QStringLiteral(""));
}

TEST_F(StoreTest, DateTokenTakesTheMomentOfReading)
{
    setTemplate({T::token(QStringLiteral("QYTokenDate"), QStringLiteral("Current Date"), QStringLiteral("today"),
                          QStringLiteral("iso")),
                 QStringLiteral("/"), counterToken()},
                3);
    const QDateTime when(QDate(2024, 2, 29), QTime(12, 0));
    EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(settings, when), QStringLiteral("2024-02-29/3"));
}

TEST_F(StoreTest, AdvancingCountsUpSavesAndRefusesTheLargestCounter)
{
    setTemplate({counterToken()}, 7);
    int saves = 0;
    EXPECT_TRUE(ReferenceNumbers::advance(settings, [&] {
        ++saves;
        moc->zqSaveAndHandleError();
    }));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(settings), QStringLiteral("8"));
    EXPECT_FALSE(moc->hasChanges());

    testsupport::LogCapture log;
    settings->setValue(QStringLiteral("sReferenceCounter"), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(ReferenceNumbers::advance(settings, [&] { ++saves; }));
    EXPECT_EQ(ReferenceNumbers::counter(settings), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be advanced")));
    // Without settings nothing is stored, but the caller's save still runs.
    EXPECT_FALSE(ReferenceNumbers::advance(nullptr, [&] { ++saves; }));
    EXPECT_EQ(saves, 3);
}

TEST_F(StoreTest, DefaultReferenceTemplateIsTheCounterAlone)
{
    settings->setValue(QStringLiteral("sTemplateReference"),
                       libraryTemplates()->defaultTemplate(LibraryTemplates::DefaultTemplate::Reference));
    settings->setValue(QStringLiteral("sReferenceCounter"), 42);
    EXPECT_EQ(ReferenceNumbers::nextReferenceNumber(settings), QStringLiteral("42"));
}

TEST(LibraryCurrenciesTable, HasTheFullAlphabeticalTable)
{
    const QStringList& table = LibraryCurrencies::currencyCodeTable();
    EXPECT_EQ(table.size(), 321);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    EXPECT_TRUE(table.contains(QStringLiteral("DASH")) && table.contains(QStringLiteral("DOGE")));
    EXPECT_EQ(table.first(), QStringLiteral("ADP"));
    EXPECT_EQ(table.last(), QStringLiteral("ZWR"));
}

TEST_F(StoreTest, SupportedCurrenciesListTheLibraryCurrencyThenConfirmedForeignOnes)
{
    const auto add = [&](const QString& code, bool confirmed, bool archived = false, bool deleted = false) {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(moc.get());
        doc->setValue(QStringLiteral("currencyCode"), code);
        doc->setValue(QStringLiteral("confirmed"), confirmed);
        doc->setValue(QStringLiteral("archived"), archived);
        doc->setValue(QStringLiteral("deleted_"), deleted);
    };
    add(QStringLiteral("USD"), true);
    add(QStringLiteral("CHF"), true);
    add(QStringLiteral("USD"), true);
    add(QStringLiteral("EUR"), true);
    add(QStringLiteral("JPY"), false);
    add(QStringLiteral("GBP"), true, true);
    add(QStringLiteral("SEK"), true, false, true);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    const QVariantList list = LibraryCurrencies::supportedCurrencies(moc.get(), QStringLiteral("EUR"));
    QStringList codes;
    for (const QVariant& entry : list)
        codes << entry.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(codes.mid(0, 6), (QStringList{QStringLiteral("EUR"), QStringLiteral("CHF"), QStringLiteral("USD"),
                                            QStringLiteral("---"), QStringLiteral("ADP"), QStringLiteral("AED")}));
    EXPECT_EQ(codes.size(), 4 + 321);
    EXPECT_EQ(list.first().toMap().keys(), QStringList{QStringLiteral("name")});

    const QVariantList closed = LibraryCurrencies::supportedCurrencies(nullptr, QStringLiteral("USD"));
    EXPECT_EQ(closed.size(), 2 + 321);
}

} // namespace
