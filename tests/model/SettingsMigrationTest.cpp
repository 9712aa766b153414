/*
 * Checks the one-time move of settings from a package's Settings.plist and the user defaults into
 * the shared and local settings records, and the class that lays such a file over given defaults.
 * A migration converts the values by key and type, saves them and sets sDidMigrateFromPlist, after
 * which further calls do nothing. A test that migrates twice has to clear that mark in between.
 * The tests of QYTabrinoSettings need no records and work on files in a temporary folder.
 */
#include "ModelFixture.h"
#include "OldLibraryMaker.h"

#include "model/LocalSchema.h"
#include "model/QYTabrinoSettings.h"
#include "model/SettingsMigration.h"
#include "model/SettingsSchema.h"

#include "foundation/UserDefaults.h"
#include "foundation/XmlPropertyList.h"
#include "support/BinaryPlistWriter.h"

#include <QFile>
#include <QUrl>

#include <plist/plist.h>

using namespace modeltest;

namespace {

class SettingsMigrationTest : public ModelTest
{
protected:
    QString package() const { return dir.filePath(QStringLiteral("New.papyrant")); }

    // Replaces an earlier file completely, which the tests that write twice rely on. An ASSERT
    // that fails in here ends this helper only, not the test that called it.
    void writeSettings(const QVariantMap& settings)
    {
        QDir().mkpath(package());
        const auto plist = XmlPropertyList::serialize(settings);
        ASSERT_TRUE(plist);
        QFile file(package() + QStringLiteral("/Settings.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*plist);
    }

    // Builds a new migration for each call, so only the records, the user defaults and the file
    // carry state from one call to the next. False means that nothing was migrated, either for
    // want of a file or because the mark is already set.
    bool migrate()
    {
        SettingsMigration migration(defaults, now);
        return migration.migrateSettings(shared(), local(), package());
    }

    SettingsSchema* shared() { return SettingsSchema::zqSingleton(moc.get()); }
    LocalSchema* local() { return LocalSchema::zqSingleton(moc.get()); }

    // Built from dir, which belongs to the base fixture and so exists before this member is
    // initialised.
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    // A fixed time, so that a date filled in by the migration can be compared exactly: a missing
    // import date becomes 1750000000.0.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
};

TEST_F(SettingsMigrationTest, WithoutASettingsFileNothingChangesAndTheNextCallLooksAgain)
{
    QDir().mkpath(package());
    EXPECT_FALSE(migrate());
    EXPECT_FALSE(shared()->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false));

    writeSettings({{QStringLiteral("QYDefaultCurrency"), QStringLiteral("CHF")}});
    EXPECT_TRUE(migrate());
    EXPECT_EQ(shared()->stringValue(QStringLiteral("sCurrency")), QStringLiteral("CHF"));
    EXPECT_TRUE(shared()->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false));
    EXPECT_FALSE(moc->hasChanges()) << "saved";

    // Once migrated, the file is not read again.
    shared()->setValue(QStringLiteral("sCurrency"), QStringLiteral("EUR"));
    // The currency was just changed to EUR by hand; a second reading of the file would put CHF
    // back.
    EXPECT_FALSE(migrate());
    EXPECT_EQ(shared()->stringValue(QStringLiteral("sCurrency")), QStringLiteral("EUR"));
}

TEST_F(SettingsMigrationTest, FileValuesOfTheirTypeAreTakenOthersFallBack)
{
    // Mixes values of the right type with values of the wrong one. 9007199254740993 is 2^53 + 1,
    // the first whole number a double cannot hold, so a detour through floating point would give a
    // number ending in 992.
    writeSettings({{QStringLiteral("SepaDebitorName"), qlonglong(42)},
                   {QStringLiteral("SepaDebitorIBAN"), QStringLiteral("DE89370400440532013000")},
                   {QStringLiteral("JournalViewPerYear"), qlonglong(70000)},
                   {QStringLiteral("referenceCounter"), qlonglong(9007199254740993)},
                   {QStringLiteral("exportPattern"), QByteArray("abc")},
                   {QStringLiteral("referencePattern"), QByteArray("ab")},
                   {QStringLiteral("reasonPattern"), QStringLiteral("not bytes")},
                   {QStringLiteral("ExportCSV"), true},
                   {QStringLiteral("ReportSign"), qlonglong(1)},
                   {QStringLiteral("ReportTitle"), QStringLiteral("Reisekosten")},
                   {QStringLiteral("QYPrefRatesVAT"), QVariantList{qlonglong(19), 7.0, qlonglong(19)}}});
    ASSERT_TRUE(migrate());
    SettingsSchema* s = shared();
    LocalSchema* l = local();
    struct Row
    {
        BaseSchema* record;
        const char16_t* key;
        QVariant expected;
    };
    // Bytes are stored as base64 without padding: "abc" becomes YWJj, and "ab" becomes YWI, not
    // YWI=. Text in the place of bytes leaves the template without a value, just as a missing key
    // does.
    const QList<Row> rows{
        {s, u"sSepaDebitorName", QStringLiteral("")}, // a number is no text
        {s, u"sSepaDebitorIBAN", QStringLiteral("DE89370400440532013000")},
        {s, u"sSepaDebitorBIC", QStringLiteral("")},
        {s, u"sJournalViewPerYear", qint64(1)}, // beyond 16 bits
        {s, u"sReferenceCounter", qint64(9007199254740993)},
        {s, u"sTemplateExport", QStringLiteral("YWJj")},
        {s, u"sTemplateReference", QStringLiteral("YWI")},
        {s, u"sTemplateBankReason", QVariant()},
        {s, u"sTemplatePDFTopLeft", QVariant()},
        {s, u"sImportDateRecent", 1750000000.0}, // missing: the time of the migration
        {l, u"lExportCSV", true},
        {l, u"lReportSign", false}, // a number is no Boolean in the file
        {l, u"lReportSum", false},
        {l, u"lReportTitle", QStringLiteral("Reisekosten")},
    };
    for (const Row& row : rows) {
        const QString key = QString::fromUtf16(row.key);
        SCOPED_TRACE(key.toStdString());
        const QVariant value = row.record->value(key);
        // An invalid expectation stands for no value; the record may answer with an invalid
        // variant or with a null one.
        if (!row.expected.isValid())
            EXPECT_FALSE(value.isValid() && !value.isNull()) << value.toString().toStdString();
        else if (row.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(value.toDouble(), row.expected.toDouble());
        else
            EXPECT_EQ(value, row.expected) << value.toString().toStdString();
    }
    const auto rates = s->zqTaxRates();
    // The list 19, 7.0, 19 gives two rates: the repeated 19 falls together with the first, and 7.0
    // gets the key "7" without decimals.
    EXPECT_EQ(rates.keys(), (QStringList{QStringLiteral("19"), QStringLiteral("7")}));
    EXPECT_DOUBLE_EQ(rates.value(QStringLiteral("7")).rate, 7.0);
}

TEST_F(SettingsMigrationTest, RatesListEmptyOrMissing)
{
    // An empty list is a valid answer and leaves no rates at all, whereas a missing key brings the
    // default rates, as the second half shows.
    writeSettings({{QStringLiteral("QYPrefRatesVAT"), QVariantList{}}});
    ASSERT_TRUE(migrate());
    EXPECT_TRUE(shared()->zqTaxRates().isEmpty());

    // Clears the mark, or the next migrate() would return false without looking at the new file.
    shared()->setValue(QStringLiteral("sDidMigrateFromPlist"), false);
    writeSettings({{QStringLiteral("ReportTitle"), QStringLiteral("x")}});
    ASSERT_TRUE(migrate());
    EXPECT_EQ(shared()->zqTaxRates(), TaxRate::defaultRates());
}

// A settings file that does not read (here one that expands to a billion values) gives the
// defaults and the mark, so the library opens and the file is not tried again; it stays as it was.
TEST_F(SettingsMigrationTest, AnUnreadableFileGivesTheDefaultsAndStays)
{
    QDir().mkpath(package());
    const QByteArray hostile = testsupport::bplist::repeatedReferences(9, 10);
    QFile file(package() + QStringLiteral("/Settings.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(hostile);
    file.close();

    // A file that cannot be read gives an empty dictionary, while a package without a file gives
    // no result, as the next test shows. This difference lets the migration go ahead with defaults
    // here and wait there.
    EXPECT_EQ(SettingsMigration::readOldSettings(package()), QVariantMap());
    ASSERT_TRUE(migrate());
    EXPECT_TRUE(shared()->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false));
    EXPECT_EQ(shared()->zqTaxRates(), TaxRate::defaultRates());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), hostile);
}

// The dictionary read beforehand (away from the main thread) is what the migration takes.
TEST_F(SettingsMigrationTest, TakesTheDictionaryReadBeforehand)
{
    writeSettings({{QStringLiteral("QYDefaultCurrency"), QStringLiteral("CHF")}});
    const auto read = SettingsMigration::readOldSettings(package());
    ASSERT_TRUE(read);
    EXPECT_FALSE(SettingsMigration::readOldSettings(dir.filePath(QStringLiteral("Missing.papyrant"))));

    // The file now says NOK, so CHF in the record can only come from the dictionary read earlier.
    writeSettings({{QStringLiteral("QYDefaultCurrency"), QStringLiteral("NOK")}});
    SettingsMigration migration(defaults, now);
    ASSERT_TRUE(migration.migrateSettings(shared(), local(), package(), read));
    EXPECT_EQ(shared()->stringValue(QStringLiteral("sCurrency")), QStringLiteral("CHF"));
}

TEST_F(SettingsMigrationTest, UserDefaultsFallBackToTheirOwnDefaults)
{
    // The user defaults are under test, but without a settings file migrate() would do nothing.
    writeSettings({{QStringLiteral("ReportTitle"), QStringLiteral("x")}});
    // User defaults are read more loosely than the file: the number 1 turns lExportDATEV on, while
    // a 1 in the file left lReportSign off. The text "true" counts as true as well.
    defaults.setValue(QStringLiteral("showTax"), false);
    defaults.setValue(QStringLiteral("ExportDATEV"), 1);
    defaults.setValue(QStringLiteral("DateFormatMDY"), QStringLiteral("true"));
    defaults.setValue(QStringLiteral("showBank"), QStringLiteral("not a number"));
    defaults.setValue(QStringLiteral("ExportPDFMode"), 2);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(migrate());
    struct Row
    {
        BaseSchema* record;
        const char16_t* key;
        QVariant expected;
    };
    // Keys not set above show that each has its own default: titles and the XLS export are on,
    // references and the ZIP export are off.
    const QList<Row> rows{
        {shared(), u"sShowTitle", true},
        {shared(), u"sShowTax", false},
        {shared(), u"sShowReference", false},
        {shared(), u"sShowBank", true},
        {shared(), u"sFeatureDateFormatMDY", true},
        {local(), u"lExportPDF", true},
        {local(), u"lExportDATEV", true},
        {local(), u"lExportXLS", true},
        {local(), u"lExportZIP", false},
        {local(), u"lExportPDFMode", qint64(2)},
        {local(), u"lExportXLSGrouped", qint64(0)},
    };
    for (const Row& row : rows) {
        const QString key = QString::fromUtf16(row.key);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(row.record->value(key), row.expected);
    }

    // A mode beyond 16 bits names no mode.
    shared()->setValue(QStringLiteral("sDidMigrateFromPlist"), false);
    // 70000 is above 32767, the largest signed 16-bit number, so the mode becomes 0 and replaces
    // the 2 from the first run.
    defaults.setValue(QStringLiteral("ExportPDFMode"), 70000);
    ASSERT_TRUE(migrate());
    EXPECT_EQ(local()->value(QStringLiteral("lExportPDFMode")), QVariant(qint64(0)));
}

TEST(QYTabrinoSettingsTest, TheFileIsLaidOverTheDefaultsInEitherForm)
{
    QTemporaryDir dir;
    const QString xmlPath = dir.filePath(QStringLiteral("xml.plist"));
    const QVariantMap file{{QStringLiteral("a"), qlonglong(2)}, {QStringLiteral("b"), qlonglong(3)}};
    {
        QFile out(xmlPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*XmlPropertyList::serialize(file));
    }
    // The same dictionary in the binary form.
    const QString binaryPath = dir.filePath(QStringLiteral("binary.plist"));
    {
        // The dictionary takes over the nodes put into it, so freeing root frees them too. The
        // buffer from plist_to_bin is separate and needs its own release.
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "a", plist_new_uint(2));
        plist_dict_set_item(root, "b", plist_new_uint(3));
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        QFile out(binaryPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bin, length);
        plist_to_bin_free(bin);
        plist_free(root);
    }
    // Key a is in both, and the file's 2 wins over the default 1; b comes from the file alone and
    // c from the defaults alone.
    const QVariantMap defaults{{QStringLiteral("a"), qlonglong(1)}, {QStringLiteral("c"), qlonglong(4)}};
    const QVariantMap expected{
        {QStringLiteral("a"), qlonglong(2)}, {QStringLiteral("b"), qlonglong(3)}, {QStringLiteral("c"), qlonglong(4)}};
    // The path is accepted as text, as a file URL and as UTF-8 bytes; the URL leads to the binary
    // file, the other two to the XML one.
    for (const QVariant& path :
         {QVariant(xmlPath), QVariant(QUrl::fromLocalFile(binaryPath)), QVariant(xmlPath.toUtf8())}) {
        SCOPED_TRACE(path.toString().toStdString());
        QYTabrinoSettings settings(path, defaults);
        EXPECT_EQ(settings.data(), expected);
        // Laying the file over the defaults is loading, not a change, so nothing is waiting to be
        // written.
        EXPECT_FALSE(settings.isDirty());
    }
    // No file, a web address, a missing file, a file that is not a dictionary: the defaults alone.
    const QString list = dir.filePath(QStringLiteral("list.plist"));
    {
        QFile out(list);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(*XmlPropertyList::serialize(QVariantList{1, 2}));
    }
    for (const QVariant& path : {QVariant(), QVariant(QUrl(QStringLiteral("https://example.com/a.plist"))),
                                 QVariant(dir.filePath(QStringLiteral("missing.plist"))), QVariant(list)}) {
        QYTabrinoSettings settings(path, defaults);
        EXPECT_EQ(settings.data(), defaults);
    }
}

TEST(QYTabrinoSettingsTest, ChangesSignalWriteWhenAskedAndOnlyWhenEffective)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.plist"));
    // Reads the file afresh on each call, so it shows what is on disk and not what the settings
    // object holds. A missing file, one that does not parse and an absent key all give an invalid
    // value.
    auto fileValue = [&](const QString& key) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return QVariant();
        return XmlPropertyList::parse(in.readAll()).value_or(QVariant()).toMap().value(key);
    };
    {
        // Lives in a block of its own, so that the check after it can see what its destruction
        // wrote.
        QYTabrinoSettings settings(path, {{QStringLiteral("a"), qlonglong(1)}});
        QStringList will, did;
        QObject::connect(&settings, &QYTabrinoSettings::willChangeValueForKey,
                         [&](const QString& k) { will.append(k); });
        QObject::connect(&settings, &QYTabrinoSettings::didChangeValueForKey, [&](const QString& k) { did.append(k); });

        settings.setObject(QStringLiteral("a"), qlonglong(1));     // equal: nothing
        settings.setObject(QStringLiteral("missing"), QVariant()); // nothing to remove
        EXPECT_EQ(did.size(), 0);
        EXPECT_FALSE(settings.isDirty());

        settings.setObject(QStringLiteral("a"), qlonglong(5));
        EXPECT_EQ(will.size(), 1);
        EXPECT_EQ(did.size(), 1);
        EXPECT_TRUE(settings.isDirty());
        EXPECT_FALSE(QFile::exists(path)) << "written at the next synchronize";
        // setObject only marks the settings as changed; synchronize() writes them and clears the
        // mark.
        EXPECT_TRUE(settings.synchronize());
        EXPECT_EQ(fileValue(QStringLiteral("a")), QVariant(qlonglong(5)));
        EXPECT_FALSE(settings.isDirty());

        // Unlike setObject, this setter writes the file before it returns.
        settings.setValueForUndefinedKey(QStringLiteral("b"), QStringLiteral("now"));
        EXPECT_EQ(fileValue(QStringLiteral("b")), QVariant(QStringLiteral("now"))) << "written at once";
        EXPECT_EQ(settings.valueForUndefinedKey(QStringLiteral("b")), QVariant(QStringLiteral("now")));

        // An invalid value removes the key, which counts as a change: the third signal after
        // setting a and b. No synchronize() follows, so the removal is still pending when the
        // block ends.
        settings.setObject(QStringLiteral("a"), QVariant());
        EXPECT_EQ(did.size(), 3);
    }
    EXPECT_FALSE(fileValue(QStringLiteral("a")).isValid()) << "pending changes are written when it goes";
}

} // namespace
