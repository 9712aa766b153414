// An old library converted on one computer, and the new package opened by another one: the sync
// driver, a separate process with its own data folder and user defaults, builds its store from
// the package and prints every record.

#include "OldLibraryMaker.h"

#include "library/OldLibraryMigration.h"

#include "sync/SyncAssetUrl.h"

#include "foundation/DateUtils.h"
#include "foundation/JsonReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QVariantMap recordsOf(const QVariantMap& dump, const QString& entity)
{
    QVariantMap byUid;
    for (const QVariant& e : dump.value(QStringLiteral("entities")).toList()) {
        if (e.toMap().value(QStringLiteral("entity")) != entity)
            continue;
        for (const QVariant& r : e.toMap().value(QStringLiteral("records")).toList())
            byUid.insert(r.toMap().value(QStringLiteral("uid")).toString(), r.toMap().value(QStringLiteral("fields")));
    }
    return byUid;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(OldLibraryMigrationEndToEnd, AnotherComputerReadsEveryRecordAssetAndSetting)
{
    QTemporaryDir dir;
    const QString oldPackage = dir.filePath(QStringLiteral("Old.papyrant"));
    const QString newPackage = dir.filePath(QStringLiteral("New.papyrant"));
    ASSERT_TRUE(OldLibraryMaker::makeSample(oldPackage));
    const auto before = folderDigest(oldPackage);

    auto summary = OldLibraryMigration(oldPackage, newPackage).migrateLibraryToNG();
    ASSERT_TRUE(summary) << summary.error().message.toStdString();

    // The second computer's old user defaults.
    const QString data = dir.filePath(QStringLiteral("second computer"));
    {
        QSettings defaults(data + QStringLiteral("/xdg-config/papyrant/papyrant/UserDefaults.ini"),
                           QSettings::IniFormat);
        defaults.setValue(QStringLiteral("showTax"), false);
        defaults.setValue(QStringLiteral("ExportDATEV"), true);
        defaults.setValue(QStringLiteral("ExportPDFMode"), 3);
    }
    QProcess driver;
    driver.setProgram(QStringLiteral(SYNC_DRIVER_PATH));
    driver.setArguments({QStringLiteral("--dump"), newPackage, data, QStringLiteral("0"), QStringLiteral("0"),
                         dir.filePath(QStringLiteral("ack.log"))});
    driver.start();
    ASSERT_TRUE(driver.waitForFinished(240000));
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    const auto parsed = parseJson(driver.readAllStandardOutput());
    ASSERT_TRUE(parsed);
    const QVariantMap dump = parsed->toMap();

    const QVariantMap categories = recordsOf(dump, QStringLiteral("CategorySchema"));
    const QVariantMap contacts = recordsOf(dump, QStringLiteral("ContactSchema"));
    const QVariantMap documents = recordsOf(dump, QStringLiteral("DocumentSchema"));
    const QVariantMap tags = recordsOf(dump, QStringLiteral("TagSchema"));
    EXPECT_EQ(categories.size(), 4);
    EXPECT_EQ(contacts.size(), 2);
    EXPECT_EQ(documents.size(), 4);
    EXPECT_EQ(tags.size(), 3);

    EXPECT_EQ(categories.value(QStringLiteral("cat-old")).toMap().value(QStringLiteral("archived")), QVariant(true));
    EXPECT_EQ(categories.value(QStringLiteral("cat-travel")).toMap().value(QStringLiteral("notes")),
              QVariant(QStringLiteral("Bahn & Flug")));
    EXPECT_EQ(contacts.value(QStringLiteral("snd-bahn")).toMap().value(QStringLiteral("iban")),
              QVariant(QStringLiteral("DE02120300000000202051")));
    EXPECT_EQ(tags.value(QStringLiteral("tag-tax")).toMap().value(QStringLiteral("archived")), QVariant(true));

    const QVariantMap receipt = documents.value(QStringLiteral("doc-receipt")).toMap();
    const QVariantMap expected{
        {QStringLiteral("title"), QStringLiteral("Fahrkarte Berlin–München")},
        {QStringLiteral("name"), QStringLiteral("2023-0001")},
        {QStringLiteral("content"), QStringLiteral("Deutsche Bahn\nFahrkarte 119,00 EUR")},
        {QStringLiteral("currencyCode"), QStringLiteral("EUR")},
        {QStringLiteral("urlString"), QStringLiteral("https://example.com/ticket?id=1&x=2")},
        {QStringLiteral("gross"), QStringLiteral("119")},
        {QStringLiteral("amount"), QStringLiteral("119")},
        {QStringLiteral("tax"), QStringLiteral("19")},
        {QStringLiteral("exchangeRate"), QStringLiteral("1")},
        {QStringLiteral("star"), true},
        {QStringLiteral("ocr"), true},
        {QStringLiteral("confirmed"), true},
        {QStringLiteral("credit"), false},
        {QStringLiteral("busy"), false},
        {QStringLiteral("category"), QStringLiteral("cat-travel")},
        {QStringLiteral("contact"), QStringLiteral("snd-bahn")},
        {QStringLiteral("iban"), QStringLiteral("DE89370400440532013000")},
        {QStringLiteral("tags"), QVariantList{QStringLiteral("tag-tax"), QStringLiteral("tag-work")}},
        {QStringLiteral("dateCreated"), qlonglong(1678000000000)},
        {QStringLiteral("date"), mura::dateFromDays(mura::days(oldDate(1677628800000)))->toMSecsSinceEpoch()},
        {QStringLiteral("paymentDate"), mura::dateFromDays(mura::days(oldDate(1678233600000)))->toMSecsSinceEpoch()},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (it.value().typeId() == QMetaType::LongLong)
            EXPECT_EQ(receipt.value(it.key()).toLongLong(), it.value().toLongLong());
        else
            EXPECT_EQ(receipt.value(it.key()), it.value());
    }
    const QVariantMap taxes = receipt.value(QStringLiteral("taxDetailsJson")).toMap();
    EXPECT_EQ(taxes.keys(), (QStringList{QStringLiteral("19"), QStringLiteral("7.7")}));
    EXPECT_EQ(taxes.value(QStringLiteral("19")).toString(), QStringLiteral("5.7"));

    // Each document's files are there on the second computer, byte for byte.
    const QList<QPair<QString, QString>> files{{QStringLiteral("doc-receipt"), QStringLiteral("file-pdf")},
                                               {QStringLiteral("doc-credit"), QStringLiteral("file-pdf2")}};
    for (const auto& [uid, file] : files) {
        const QString url = documents.value(uid).toMap().value(QStringLiteral("asset")).toString();
        const auto path = assetFilePathForUrl(newPackage, url, QStringLiteral(".dat"));
        ASSERT_TRUE(path) << url.toStdString();
        EXPECT_EQ(bytesOf(*path), bytesOf(oldPackage + QStringLiteral("/Documents/") + file));
    }
    const QString original = receipt.value(QStringLiteral("assetOriginal")).toString();
    const auto originalPath = assetFilePathForUrl(newPackage, original, QStringLiteral(".dat"));
    ASSERT_TRUE(originalPath);
    EXPECT_EQ(bytesOf(*originalPath), bytesOf(oldPackage + QStringLiteral("/Documents/file-png")));
    const QVariantMap credit = documents.value(QStringLiteral("doc-credit")).toMap();
    EXPECT_EQ(credit.value(QStringLiteral("dateCreated")).toLongLong(), -10000);
    EXPECT_EQ(credit.value(QStringLiteral("gross")), QVariant(QStringLiteral("-50.5")));
    EXPECT_EQ(credit.value(QStringLiteral("archived")), QVariant(true));
    EXPECT_TRUE(credit.value(QStringLiteral("assetOriginal")).isNull());

    // The settings: from the old file and from the second computer's old user defaults.
    const QVariantMap shared =
        recordsOf(dump, QStringLiteral("SettingsSchema")).value(QStringLiteral("00000000000000000000000001")).toMap();
    ASSERT_FALSE(shared.isEmpty());
    EXPECT_EQ(shared.value(QStringLiteral("sDidMigrateFromPlist")), QVariant(true));
    EXPECT_EQ(shared.value(QStringLiteral("sCurrency")), QVariant(QStringLiteral("CHF")));
    EXPECT_EQ(shared.value(QStringLiteral("sSepaDebitorName")), QVariant(QStringLiteral("Muster AG")));
    EXPECT_EQ(shared.value(QStringLiteral("sSepaDebitorBIC")), QVariant(QStringLiteral("")));
    EXPECT_EQ(shared.value(QStringLiteral("sReferenceCounter")).toLongLong(), 4711);
    EXPECT_EQ(shared.value(QStringLiteral("sJournalViewPerYear")).toLongLong(), 0);
    EXPECT_EQ(shared.value(QStringLiteral("sShowTax")), QVariant(false));
    EXPECT_EQ(shared.value(QStringLiteral("sShowTitle")), QVariant(true));
    EXPECT_DOUBLE_EQ(shared.value(QStringLiteral("sImportDateRecent")).toDouble(), 1700000000.0);
    EXPECT_EQ(shared.value(QStringLiteral("sTaxRatesJson")).toMap().keys(),
              (QStringList{QStringLiteral("19"), QStringLiteral("2.6"), QStringLiteral("8.1")}));
    const QVariantMap locals = recordsOf(dump, QStringLiteral("LocalSchema"));
    ASSERT_EQ(locals.size(), 1);
    const QVariantMap local = locals.first().toMap();
    EXPECT_EQ(local.value(QStringLiteral("lExportCSV")), QVariant(true));
    EXPECT_EQ(local.value(QStringLiteral("lExportDATEV")), QVariant(true));
    EXPECT_EQ(local.value(QStringLiteral("lExportPDFMode")).toLongLong(), 3);
    EXPECT_EQ(local.value(QStringLiteral("lReportSum")), QVariant(true));
    EXPECT_EQ(local.value(QStringLiteral("lReportTitle")), QVariant(QStringLiteral("Reisekosten 2023")));

    EXPECT_EQ(folderDigest(oldPackage), before) << "the old package is only read";
}

} // namespace
