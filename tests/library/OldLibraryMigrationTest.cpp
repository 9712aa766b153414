#include "LibraryFixture.h"
#include "OldLibraryMaker.h"

#include "library/DocumentReadError.h"
#include "library/LibraryShell.h"

#include "library/OldLibraryMigration.h"

#include "sync/SyncAssetUrl.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncTransaction.h"

#include "foundation/DateUtils.h"
#include "foundation/Decimal.h"
#include "foundation/ScopedService.h"

#include "model/SettingsSchema.h"

#include "support/BinaryPlistWriter.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A number of a change record as a decimal (the reader gives integers and fractions apart).
Decimal number(const QVariant& value)
{
    return Decimal::fromString(value.toString());
}

class OldLibraryMigrationTest : public ::testing::Test
{
protected:
    QString oldPackage() const { return dir.filePath(QStringLiteral("Old Library.papyrant")); }
    QString newPackage() const { return dir.filePath(QStringLiteral("New Library.papyrant")); }

    QVariantList records(const MigrationSummary& summary) const
    {
        const QString path =
            newPackage() + QStringLiteral("/transactions/") + summary.clientId + QStringLiteral("/1/0.dat");
        const SyncDecodedTransaction decoded = decodeTransaction(bytesOf(path));
        EXPECT_TRUE(decoded.ok()) << decoded.errorText().toStdString();
        return decoded.records;
    }

    static QVariantMap byId(const QVariantList& records, const QString& id)
    {
        for (const QVariant& r : records)
            if (r.toMap().value(QStringLiteral("_id")) == id)
                return r.toMap();
        return {};
    }

    QTemporaryDir dir;
};

TEST_F(OldLibraryMigrationTest, TheSampleBecomesOneTransactionWithItsAssetsAndSettings)
{
    ASSERT_TRUE(OldLibraryMaker::makeSample(oldPackage()));
    const auto before = folderDigest(oldPackage());

    auto summary = OldLibraryMigration(oldPackage(), newPackage()).migrateLibraryToNG();
    ASSERT_TRUE(summary) << summary.error().message.toStdString();
    EXPECT_EQ(folderDigest(oldPackage()), before);

    const auto info = readInfoFile(newPackage());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->apiVersion, 3);
    EXPECT_EQ(info->workspaceType, QStringLiteral("tabrino2"));
    EXPECT_EQ(info->workspaceId, summary->workspaceId);
    EXPECT_EQ(info->createClientId, summary->clientId);
    EXPECT_NE(summary->workspaceId, summary->clientId);
    EXPECT_EQ(bytesOf(newPackage() + QStringLiteral("/Settings.plist")),
              bytesOf(oldPackage() + QStringLiteral("/Settings.plist")));

    const QVariantList changes = records(*summary);
    ASSERT_EQ(changes.size(), 13);
    EXPECT_EQ(summary->changes, 13);
    QStringList kinds;
    for (const QVariant& r : changes)
        kinds.append(r.toMap().value(QStringLiteral("_type")).toString());
    EXPECT_EQ(kinds.join(u','),
              QStringLiteral("category,category,category,category,contact,contact,doc,doc,doc,doc,tag,tag,tag"));
    for (const QVariant& r : changes) {
        EXPECT_EQ(r.toMap().value(QStringLiteral("_v")), QVariant(qlonglong(0)));
        EXPECT_FALSE(r.toMap().contains(QStringLiteral("_deleted")));
    }

    // Categories, contacts and tags.
    const QVariantMap archived = byId(changes, QStringLiteral("cat-old"));
    EXPECT_EQ(archived.value(QStringLiteral("hide")), QVariant(true));
    EXPECT_TRUE(archived.value(QStringLiteral("notes")).isNull());
    const QVariantMap nameless = changes[2].toMap();
    EXPECT_EQ(nameless.value(QStringLiteral("title")), QVariant(QStringLiteral("Ohne Kennung")));
    EXPECT_EQ(nameless.value(QStringLiteral("_id")).toString().size(), 26) << "a new identifier";
    const QVariantMap bahn = byId(changes, QStringLiteral("snd-bahn"));
    EXPECT_EQ(bahn.value(QStringLiteral("iban")), QVariant(QStringLiteral("DE02120300000000202051")));
    EXPECT_EQ(byId(changes, QStringLiteral("snd-odd")).value(QStringLiteral("hide")), QVariant(false));
    EXPECT_EQ(byId(changes, QStringLiteral("tag-tax")).value(QStringLiteral("title")),
              QVariant(QStringLiteral("tax/2023")));

    // The full receipt.
    const QVariantMap receipt = byId(changes, QStringLiteral("doc-receipt"));
    const QVariantMap expected{
        {QStringLiteral("created"), qlonglong(1678000000)},
        {QStringLiteral("updated"), qlonglong(1678000000)},
        {QStringLiteral("title"), QStringLiteral("Fahrkarte Berlin–München")},
        {QStringLiteral("name"), QStringLiteral("2023-0001")},
        {QStringLiteral("reference"), QStringLiteral("RE 4711")},
        {QStringLiteral("notes"), QStringLiteral("Dienstreise")},
        {QStringLiteral("credit"), false},
        {QStringLiteral("star"), true},
        {QStringLiteral("hide"), false},
        {QStringLiteral("busy"), false},
        {QStringLiteral("ocr"), true},
        {QStringLiteral("confirmed"), true},
        {QStringLiteral("currency"), QStringLiteral("EUR")},
        {QStringLiteral("date"), mura::days(oldDate(1677628800000))},
        {QStringLiteral("paymentDate"), mura::days(oldDate(1678233600000))},
        {QStringLiteral("importGroupDate"), mura::days(oldDate(1678000000000))},
        {QStringLiteral("category"), QStringLiteral("cat-travel")},
        {QStringLiteral("contact"), QStringLiteral("snd-bahn")},
        {QStringLiteral("iban"), QStringLiteral("DE89370400440532013000")},
        {QStringLiteral("metaData"), QStringLiteral("deutsche bahn")},
        {QStringLiteral("url"), QStringLiteral("https://example.com/ticket?id=1&x=2")},
        {QStringLiteral("tags"), QVariantMap{{QStringLiteral("tag-work"), true}, {QStringLiteral("tag-tax"), true}}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant value = receipt.value(it.key());
        if (it.value().typeId() == QMetaType::LongLong)
            EXPECT_EQ(value.toLongLong(), it.value().toLongLong());
        else
            EXPECT_EQ(value, it.value());
    }
    EXPECT_EQ(number(receipt.value(QStringLiteral("gross"))), Decimal(119));
    EXPECT_EQ(number(receipt.value(QStringLiteral("tax"))), Decimal(19));
    EXPECT_EQ(number(receipt.value(QStringLiteral("exchangeRate"))), Decimal(1));
    EXPECT_EQ(receipt.value(QStringLiteral("exchangeRate")).typeId(), QMetaType::LongLong) << "a number, not true";
    // 19 % twice (written 19 and 19.0) adds up; a line without amount is left out.
    const QVariantMap taxes = receipt.value(QStringLiteral("taxDetails")).toMap();
    EXPECT_EQ(taxes.keys(), (QStringList{QStringLiteral("19"), QStringLiteral("7.7")}));
    EXPECT_EQ(number(taxes.value(QStringLiteral("19"))), Decimal::fromString(u"5.7"));
    EXPECT_EQ(number(taxes.value(QStringLiteral("7.7"))), Decimal::fromString(u"0.77"));

    // Assets: the PDF takes number 0, the original without type and extension number 1.
    const auto asset = assetInfoFromAssetUrl(receipt.value(QStringLiteral("asset")).toString());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->clientId, summary->clientId);
    EXPECT_EQ(asset->index, 0);
    EXPECT_EQ(asset->name, QStringLiteral("file.pdf"));
    EXPECT_EQ(asset->type, QStringLiteral("application/pdf"));
    const auto original = assetInfoFromAssetUrl(receipt.value(QStringLiteral("assetOriginal")).toString());
    ASSERT_TRUE(original);
    EXPECT_EQ(original->index, 1);
    EXPECT_EQ(original->name, QStringLiteral("file.bin"));
    EXPECT_EQ(original->type, QStringLiteral("application/octet-stream"));
    const QString assets = newPackage() + QStringLiteral("/assets/") + summary->clientId;
    EXPECT_EQ(bytesOf(assets + QStringLiteral("/1/0.dat")),
              bytesOf(oldPackage() + QStringLiteral("/Documents/file-pdf")));
    EXPECT_EQ(bytesOf(assets + QStringLiteral("/1/1.dat")),
              bytesOf(oldPackage() + QStringLiteral("/Documents/file-png")));
    EXPECT_EQ(asset->size, bytesOf(assets + QStringLiteral("/1/0.dat")).size());

    // The credit note: before 1970, its category has no uid, its 4-byte original is not copied
    // and does not use up a number.
    const QVariantMap credit = byId(changes, QStringLiteral("doc-credit"));
    EXPECT_EQ(credit.value(QStringLiteral("created")).toLongLong(), -10);
    EXPECT_EQ(credit.value(QStringLiteral("updated")).toLongLong(), -10);
    EXPECT_TRUE(credit.value(QStringLiteral("category")).isNull());
    EXPECT_EQ(credit.value(QStringLiteral("contact")), QVariant(QStringLiteral("snd-odd")));
    EXPECT_EQ(credit.value(QStringLiteral("credit")), QVariant(true));
    EXPECT_EQ(credit.value(QStringLiteral("hide")), QVariant(true));
    EXPECT_EQ(number(credit.value(QStringLiteral("gross"))), Decimal::fromString(u"-50.5"));
    EXPECT_EQ(number(credit.value(QStringLiteral("tax"))), Decimal(0));
    EXPECT_EQ(credit.value(QStringLiteral("tax")).typeId(), QMetaType::LongLong) << "a number, not false";
    EXPECT_EQ(assetInfoFromAssetUrl(credit.value(QStringLiteral("asset")).toString())->index, 2);
    EXPECT_TRUE(credit.value(QStringLiteral("assetOriginal")).isNull());
    EXPECT_FALSE(QFile::exists(assets + QStringLiteral("/1/3.dat")));
    EXPECT_EQ(summary->assets, 3);

    // The bare document and the one whose file is missing.
    const QVariantMap bare = changes[8].toMap();
    EXPECT_EQ(bare.value(QStringLiteral("_id")).toString().size(), 26);
    EXPECT_EQ(bare.value(QStringLiteral("created")).toLongLong(), 0);
    EXPECT_EQ(bare.value(QStringLiteral("title")), QVariant(QStringLiteral("")));
    for (const char* key : {"name", "gross", "amount", "tax", "currency", "date", "paymentDate", "category", "contact",
                            "iban", "asset", "assetOriginal", "url", "notes"})
        EXPECT_TRUE(bare.contains(QString::fromLatin1(key)) && bare.value(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_EQ(bare.value(QStringLiteral("tags")), QVariant(QVariantMap()));
    EXPECT_EQ(bare.value(QStringLiteral("taxDetails")), QVariant(QVariantMap()));
    const QVariantMap missing = byId(changes, QStringLiteral("doc-missing-file"));
    EXPECT_EQ(missing.value(QStringLiteral("created")).toLongLong(), 10);
    EXPECT_TRUE(missing.value(QStringLiteral("asset")).isNull());
    EXPECT_EQ(missing.value(QStringLiteral("category")), QVariant(QStringLiteral("cat-old")));
}

TEST_F(OldLibraryMigrationTest, AnEmptyStoreGivesAnEmptyTransaction)
{
    ASSERT_TRUE(OldLibraryMaker(oldPackage()).write());
    auto summary = OldLibraryMigration(oldPackage(), newPackage()).migrateLibraryToNG();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(readInfoFile(newPackage()));
    const QString path =
        newPackage() + QStringLiteral("/transactions/") + summary->clientId + QStringLiteral("/1/0.dat");
    const SyncDecodedTransaction decoded = decodeTransaction(bytesOf(path));
    EXPECT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded.records.isEmpty());
    EXPECT_FALSE(QFile::exists(newPackage() + QStringLiteral("/Settings.plist")));
}

// A library too large for one transaction file is converted into several, which together hold
// every record; a record larger than any file can carry fails the conversion before the library
// could open empty, and leaves nothing behind.
TEST_F(OldLibraryMigrationTest, LargeLibrariesSpreadOverTransactionsTheReaderTakes)
{
    ASSERT_TRUE(OldLibraryMaker::makeLarge(oldPackage(), 40));
    OldLibraryMigration migration(oldPackage(), newPackage());
    migration.setTransactionLimits({.bodyBytes = 4096, .fileBytes = 1024 * 1024});
    const auto summary = migration.migrateLibraryToNG();
    ASSERT_TRUE(summary) << summary.error().message.toStdString();
    qsizetype records = 0;
    int files = 0;
    for (int index = 0;; ++index) {
        const QString path = newPackage() + QStringLiteral("/transactions/") + summary->clientId
                             + QStringLiteral("/1/%1.dat").arg(index);
        if (!QFile::exists(path))
            break;
        const SyncDecodedTransaction decoded = decodeTransaction(bytesOf(path));
        ASSERT_TRUE(decoded.ok()) << path.toStdString();
        records += decoded.records.size();
        ++files;
    }
    EXPECT_GT(files, 1);
    EXPECT_EQ(records, summary->changes);
    EXPECT_GE(summary->changes, 40);

    QTemporaryDir other;
    const QString refusedPackage = other.filePath(QStringLiteral("Refused.papyrant"));
    OldLibraryMigration refused(oldPackage(), refusedPackage);
    refused.setTransactionLimits({.bodyBytes = 4096, .fileBytes = 1200});
    const auto failed = refused.migrateLibraryToNG();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, MigrationFailure::Code::cannotWriteChanges);
    EXPECT_FALSE(QFileInfo::exists(refusedPackage));
}

TEST_F(OldLibraryMigrationTest, OnlyCopiedFilesUseUpAnAssetNumber)
{
    QDir().mkpath(oldPackage() + QStringLiteral("/Documents"));
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(oldPackage() + QStringLiteral("/Documents/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(QStringLiteral("tiny"), "1234");
    put(QStringLiteral("good"), "12345");
    put(QStringLiteral("second"), "second file");
    QFile secret(dir.filePath(QStringLiteral("secret")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("a file outside the library");
    secret.close();
    QFile::link(secret.fileName(), oldPackage() + QStringLiteral("/Documents/link"));

    OldLibraryMigration migration(oldPackage(), newPackage());
    migration.setClientId(QStringLiteral("0123456789abcdefghjkmnpqrt"));
    const auto file = [](const char* uid) {
        return OldStoredFile{QString::fromLatin1(uid), std::nullopt, std::nullopt};
    };
    struct Case
    {
        const char* name;
        std::optional<OldStoredFile> storage;
    };
    const QList<Case> refused{{"no storage", std::nullopt},      {"no uid", OldStoredFile{}},
                              {"missing file", file("nothing")}, {"4 bytes", file("tiny")},
                              {"a path", file("../secret")},     {"a link out of the package", file("link")},
                              {"the folder itself", file(".")}};
    for (const Case& c : refused)
        EXPECT_FALSE(migration.copyStorage(c.storage)) << c.name;
    const auto first = migration.copyStorage(file("good"));
    ASSERT_TRUE(first);
    EXPECT_EQ(assetInfoFromAssetUrl(*first)->index, 0);
    EXPECT_EQ(assetInfoFromAssetUrl(*first)->name, QStringLiteral("file.bin"));
    EXPECT_EQ(bytesOf(migration.assetFolder() + QStringLiteral("/1/0.dat")), QByteArray("12345"));

    // A file already at the target is kept and its number is not used up.
    QFile existing(migration.assetFolder() + QStringLiteral("/1/1.dat"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();
    EXPECT_FALSE(migration.copyStorage(file("second")));
    EXPECT_EQ(bytesOf(existing.fileName()), QByteArray("already here"));
    QFile::remove(existing.fileName());
    const auto second = migration.copyStorage(file("second"));
    ASSERT_TRUE(second);
    EXPECT_EQ(assetInfoFromAssetUrl(*second)->index, 1);
}

// Links anywhere on the way out of the old package are refused: a "Documents" folder that is a
// link, and a store or settings file that is one. What they point to never reaches the new one.
TEST_F(OldLibraryMigrationTest, LinksOutOfTheOldPackageAreNotFollowed)
{
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    QFile secret(outside + QStringLiteral("/doc-1"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("a file outside the library");
    secret.close();
    QDir().mkpath(oldPackage());
    ASSERT_TRUE(QFile::link(outside, oldPackage() + QStringLiteral("/Documents")));
    OldLibraryMigration migration(oldPackage(), newPackage());
    migration.setClientId(QStringLiteral("0123456789abcdefghjkmnpqrt"));
    EXPECT_FALSE(migration.copyStorage(OldStoredFile{QStringLiteral("doc-1"), std::nullopt, std::nullopt}));

    // The settings beside a real store: the store converts, the linked settings stay behind.
    const QString linkedSettings = dir.filePath(QStringLiteral("Settings Link.papyrant"));
    ASSERT_TRUE(OldLibraryMaker(linkedSettings).write());
    QFile::remove(linkedSettings + QStringLiteral("/Settings.plist"));
    QFile settings(outside + QStringLiteral("/Settings.plist"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    settings.close();
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/Settings.plist"), linkedSettings + QStringLiteral("/Settings.plist")));
    ASSERT_TRUE(OldLibraryMigration(linkedSettings, newPackage()).migrateLibraryToNG());
    EXPECT_FALSE(QFile::exists(newPackage() + QStringLiteral("/Settings.plist")));

    // A store that is a link is no store of the package.
    const QString linkedStore = dir.filePath(QStringLiteral("Store Link.papyrant"));
    QDir().mkpath(linkedStore);
    ASSERT_TRUE(QFile::link(linkedSettings + QStringLiteral("/Database.sqlite"),
                            linkedStore + QStringLiteral("/Database.sqlite")));
    const auto refused =
        OldLibraryMigration(linkedStore, dir.filePath(QStringLiteral("Other.papyrant"))).migrateLibraryToNG();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, MigrationFailure::Code::noOldStore);
}

TEST_F(OldLibraryMigrationTest, AFailedConversionLeavesNothingAndTheOldPackageAsItWas)
{
    // No store at all.
    QDir().mkpath(oldPackage());
    auto noStore = OldLibraryMigration(oldPackage(), newPackage()).migrateLibraryToNG();
    ASSERT_FALSE(noStore);
    EXPECT_EQ(noStore.error().code, MigrationFailure::Code::noOldStore);
    EXPECT_FALSE(QFileInfo::exists(newPackage()));

    // A damaged store.
    ASSERT_TRUE(OldLibraryMaker::makeSample(oldPackage()));
    const QString store = oldPackage() + QStringLiteral("/Database.sqlite");
    QByteArray bytes = bytesOf(store);
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.left(bytes.size() / 3));
    }
    const auto before = folderDigest(oldPackage());
    auto damaged = OldLibraryMigration(oldPackage(), newPackage()).migrateLibraryToNG();
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().code == MigrationFailure::Code::cannotOpenOldStore
                || damaged.error().code == MigrationFailure::Code::cannotReadOldStore);
    EXPECT_FALSE(damaged.error().message.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(newPackage()));
    EXPECT_EQ(folderDigest(oldPackage()), before);

    // A place that cannot be made: a file stands where its folder would be.
    ASSERT_TRUE(OldLibraryMaker::makeSample(dir.filePath(QStringLiteral("Good.papyrant"))));
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto blocked = OldLibraryMigration(dir.filePath(QStringLiteral("Good.papyrant")),
                                       dir.filePath(QStringLiteral("blocker/New.papyrant")))
                       .migrateLibraryToNG();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, MigrationFailure::Code::cannotCreatePackage);
}

TEST(MigrationTargetTest, ThePlaceMayNeitherBeNorHoldNorLieInTheOldLibrary)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("Old.papyrant"));
    QDir().mkpath(old);
    struct Case
    {
        QString target;
        bool allowed;
    };
    const QList<Case> cases{{old, false},
                            {old + QStringLiteral("/"), false},
                            {old + QStringLiteral("/Inside.papyrant"), false},
                            {dir.path(), false},
                            {QString(), false},
                            {dir.filePath(QStringLiteral("Old.papyrant2")), true},
                            {dir.filePath(QStringLiteral("New.papyrant")), true},
                            {dir.filePath(QStringLiteral("sub/../New.papyrant")), true}};
    for (const Case& c : cases)
        EXPECT_EQ(migrationTargetProblem(old, c.target).isEmpty(), c.allowed) << c.target.toStdString();
}

// The library document with a converted package, and with the old one.
using ConvertedLibraryTest = librarytest::LibraryFixture;

class AskingShell : public LibraryShell
{
public:
    void askToMigrateOldLibrary(const QString& packagePath) override { asked.append(packagePath); }
    QStringList asked;
};

TEST_F(ConvertedLibraryTest, TheNewPackageOpensWithItsRecordsFilesAndSettingsAndTheOldOneOnlyAsks)
{
    const QString old = root.filePath(QStringLiteral("Old.papyrant"));
    ASSERT_TRUE(OldLibraryMaker::makeSample(old));
    package = root.filePath(QStringLiteral("Converted.papyrant"));
    ASSERT_TRUE(OldLibraryMigration(old, package).migrateLibraryToNG());
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return library->currency() == u"CHF"; }));
        SettingsSchema* settings = library->settingsShare();
        ASSERT_TRUE(settings);
        EXPECT_TRUE(settings->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false));
        EXPECT_EQ(settings->stringValue(QStringLiteral("sSepaDebitorName")), QStringLiteral("Muster AG"));
        EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/README.txt")));
        DocumentSchema* receipt = document(*library, QStringLiteral("doc-receipt"));
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->title(), QStringLiteral("Fahrkarte Berlin–München"));
        EXPECT_EQ(bytesOf(library->fileUrlForAssetUrl(receipt->zqAsset()).value_or(QString())),
                  bytesOf(old + QStringLiteral("/Documents/file-pdf")));
        library->close();
    }

    auto shell = std::make_shared<AskingShell>();
    ScopedService<LibraryShell> registered(shell);
    QYTabrinoLibrary::Options options;
    options.dataFolder = computerB;
    auto library = QYTabrinoLibrary::create(options);
    const auto opened = library->read(old);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(isDocumentReadError(opened.error(), DocumentReadError::shouldNotOpen));
    EXPECT_EQ(shell->asked, QStringList{QDir::cleanPath(old)});
}

// A converted library whose settings file does not read (here one that expands to a billion
// values) opens with the defaults, is marked as migrated, and keeps the file as it was.
TEST_F(ConvertedLibraryTest, AnUnreadableSettingsFileStillOpens)
{
    const QString old = root.filePath(QStringLiteral("Old.papyrant"));
    ASSERT_TRUE(OldLibraryMaker::makeSample(old));
    const QByteArray hostile = testsupport::bplist::repeatedReferences(9, 10);
    {
        QFile settings(old + QStringLiteral("/Settings.plist"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(hostile);
    }
    package = root.filePath(QStringLiteral("Converted.papyrant"));
    ASSERT_TRUE(OldLibraryMigration(old, package).migrateLibraryToNG());
    auto library = open(computerA);
    ASSERT_TRUE(library);
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        SettingsSchema* settings = library->settingsShare();
        return settings && settings->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false);
    }));
    EXPECT_TRUE(document(*library, QStringLiteral("doc-receipt")));
    EXPECT_EQ(bytesOf(package + QStringLiteral("/Settings.plist")), hostile);
    library->close();
}

} // namespace
