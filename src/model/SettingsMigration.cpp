#include "model/SettingsMigration.h"

#include "model/LocalSchema.h"
#include "model/QYTabrinoSettings.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/Decimal.h"
#include "foundation/FileUtils.h"
#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"
#include "foundation/VariantNumber.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool isNumber(const QVariant& v)
{
    return numberKindOf(v) != NumberKind::None;
}

// The number as a whole number within [low, high], when it is exactly one.
std::optional<qint64> exactInteger(const QVariant& v, qint64 low, qint64 high)
{
    qint64 value = 0;
    switch (numberKindOf(v)) {
    case NumberKind::None: return std::nullopt;
    case NumberKind::Signed: value = v.toLongLong(); break;
    case NumberKind::Unsigned:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        value = qint64(v.toULongLong());
        break;
    case NumberKind::Float:
    case NumberKind::Double:
    case NumberKind::Decimal: {
        const double d = numberKindOf(v) == NumberKind::Decimal ? v.value<Decimal>().toDouble() : v.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d < double(low) || d > double(high))
            return std::nullopt;
        value = qint64(d);
        break;
    }
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

double doubleOf(const QVariant& v)
{
    return numberKindOf(v) == NumberKind::Decimal ? v.value<Decimal>().toDouble() : v.toDouble();
}

enum class Target { shared, local };

// Truth values of the old user defaults, with the value a new library starts with.
struct DefaultsRow
{
    const char16_t* key;
    Target target;
    const char16_t* attribute;
    bool fallback;
};
constexpr DefaultsRow kDefaultsRows[] = {
    {u"PaymentDateSignificant", Target::shared, u"sPaymentDateSignificant", false},
    {u"ShowArchived", Target::local, u"lShowArchived", false},
    {u"showReference", Target::shared, u"sShowReference", false},
    {u"showTitle", Target::shared, u"sShowTitle", true},
    {u"showTax", Target::shared, u"sShowTax", true},
    {u"showSender", Target::shared, u"sShowContact", true},
    {u"showCategory", Target::shared, u"sShowCategory", true},
    {u"showTags", Target::shared, u"sShowTag", true},
    {u"showNotes", Target::shared, u"sShowNotes", true},
    {u"showPayment", Target::shared, u"sShowPayment", true},
    {u"showBank", Target::shared, u"sShowBank", true},
    {u"ExportDATEV", Target::local, u"lExportDATEV", false},
    {u"ExportJSON", Target::local, u"lExportJSON", false},
    {u"ExportOriginal", Target::local, u"lExportOriginal", false},
    {u"ExportPDF", Target::local, u"lExportPDF", true},
    {u"ExportPDFFormatted", Target::local, u"lExportPDFFormatted", false},
    {u"ExportPDFDuplex", Target::local, u"lExportPDFDuplex", false},
    {u"ExportXLS", Target::local, u"lExportXLS", true},
    {u"ExportSign", Target::local, u"lExportSign", false},
    {u"ExportZIP", Target::local, u"lExportZIP", false},
    {u"DashboardAmountsNet", Target::local, u"lDashboardAmountsNet", false},
    {u"DateFormatMDY", Target::shared, u"sFeatureDateFormatMDY", false},
};

// Keys of the settings file and the per-computer attribute they go to: flags, NO when missing.
constexpr std::pair<const char16_t*, const char16_t*> kFileFlagRows[] = {
    {u"ExportCSV", u"lExportCSV"},
    {u"ReportAttach", u"lReportAttach"},
    {u"ReportAttachFormatted", u"lReportAttachFormatted"},
    {u"ReportShowLandscape", u"lReportLandscape"},
    {u"ReportSign", u"lReportSign"},
    {u"ReportShowSum", u"lReportSum"},
};

// Template bytes of the settings file and the shared attribute they go to; none when missing.
constexpr std::pair<const char16_t*, const char16_t*> kTemplateRows[] = {
    {u"exportPattern", u"sTemplateExport"},
    {u"reasonPattern", u"sTemplateBankReason"},
    {u"topLeftPattern", u"sTemplatePDFTopLeft"},
    {u"topRightPattern", u"sTemplatePDFTopRight"},
    {u"bottomLeftPattern", u"sTemplatePDFBottomLeft"},
    {u"bottomRightPattern", u"sTemplatePDFBottomRight"},
    {u"referencePattern", u"sTemplateReference"},
};

QString localCurrency()
{
    const QString code = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
    return code.size() == 3 ? code.toUpper() : QStringLiteral("USD");
}

} // namespace

SettingsMigration::SettingsMigration(UserDefaults& defaults, QDateTime now)
    : m_defaults(defaults), m_now(std::move(now))
{
}

bool SettingsMigration::zqBool(const QString& key, bool fallback) const
{
    const QVariant v = m_defaults.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return doubleOf(v) != 0;
    // The INI file gives its values back as texts.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text == u"true")
            return true;
        if (text == u"false")
            return false;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number != 0;
    }
    return fallback;
}

QString SettingsMigration::templateText(const QByteArray& bytes)
{
    QString text = QString::fromLatin1(bytes.toBase64());
    text.remove(u'\n');
    text.remove(u'=');
    return text;
}

std::optional<QVariantMap> SettingsMigration::readOldSettings(const QString& packagePath)
{
    if (packagePath.isEmpty())
        return std::nullopt;
    const QString file = packagePath + QStringLiteral("/Settings.plist");
    if (!zqIsReadableFile(file))
        return std::nullopt;
    const QYTabrinoSettings old(QUrl::fromLocalFile(file), {});
    return old.data();
}

bool SettingsMigration::migrateSettings(SettingsSchema* shared, LocalSchema* local, const QString& packagePath,
                                        const std::optional<QVariantMap>& oldSettings)
{
    if (!shared || shared->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false) || packagePath.isEmpty())
        return false;
    const QString file = packagePath + QStringLiteral("/Settings.plist");
    if (!local || (!oldSettings && !zqIsReadableFile(file)))
        return false;
    QYTabrinoSettings old;
    old.setData(oldSettings ? *oldSettings : readOldSettings(packagePath).value_or(QVariantMap()));
    MuraLogger::info(QStringLiteral("#sync #read migrateSettings plist once!"));

    const auto text = [&](const char16_t* key) -> std::optional<QString> {
        const QVariant v = old.object(QString::fromUtf16(key));
        return v.typeId() == QMetaType::QString ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto set = [](ManagedObject* record, const char16_t* key, const QVariant& value) {
        record->setValue(QString::fromUtf16(key), value);
    };

    set(shared, u"sCurrency", text(u"QYDefaultCurrency").value_or(localCurrency()));
    {
        // A list of numbers, each a rate under its key (a later equal key wins); anything else
        // gives the rates of the user's region.
        const QVariant v = old.object(QStringLiteral("QYPrefRatesVAT"));
        QMap<QString, TaxRate> rates;
        const QVariantList list = v.toList();
        const bool valid = v.typeId() == QMetaType::QVariantList && std::all_of(list.cbegin(), list.cend(), isNumber);
        for (const QVariant& item : list)
            rates.insert(zqKeyForTaxRate(doubleOf(item)), TaxRate{doubleOf(item)});
        shared->setZqTaxRates(valid ? rates : TaxRate::defaultRates());
    }
    set(shared, u"sSepaDebitorName", text(u"SepaDebitorName").value_or(QString()));
    set(shared, u"sSepaDebitorIBAN", text(u"SepaDebitorIBAN").value_or(QString()));
    set(shared, u"sSepaDebitorBIC", text(u"SepaDebitorBIC").value_or(QString()));
    set(shared, u"sJournalViewPerYear",
        exactInteger(old.object(QStringLiteral("JournalViewPerYear")), std::numeric_limits<qint16>::min(),
                     std::numeric_limits<qint16>::max())
            .value_or(1));
    for (const auto& [key, attribute] : kTemplateRows) {
        const QVariant v = old.object(QString::fromUtf16(key));
        set(shared, attribute,
            v.typeId() == QMetaType::QByteArray ? QVariant(templateText(v.toByteArray())) : QVariant());
    }
    set(shared, u"sReferenceCounter",
        exactInteger(old.object(QStringLiteral("referenceCounter")), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max())
            .value_or(0));
    {
        const QVariant v = old.object(QStringLiteral("recentImportDate"));
        const QDateTime date = v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid() ? v.toDateTime() : m_now;
        set(shared, u"sImportDateRecent", double(date.toMSecsSinceEpoch()) / 1000.0);
    }
    for (const auto& [key, attribute] : kFileFlagRows) {
        const QVariant v = old.object(QString::fromUtf16(key));
        set(local, attribute, v.typeId() == QMetaType::Bool && v.toBool());
    }
    set(local, u"lReportTitle", text(u"ReportTitle").value_or(QString()));
    for (const DefaultsRow& row : kDefaultsRows)
        set(row.target == Target::shared ? static_cast<ManagedObject*>(shared) : local, row.attribute,
            zqBool(QString::fromUtf16(row.key), row.fallback));
    {
        // A mode that does not fit the record's 16 bits names no mode: the first one is taken.
        const qint64 mode = m_defaults.integerForKey(QStringLiteral("ExportPDFMode"));
        set(local, u"lExportPDFMode",
            mode < std::numeric_limits<qint16>::min() || mode > std::numeric_limits<qint16>::max() ? 0 : mode);
    }
    set(local, u"lExportXLSGrouped", zqBool(QStringLiteral("ExportXLSGrouped"), false) ? 1 : 0);

    set(shared, u"sDidMigrateFromPlist", true);
    if (ManagedObjectContext* moc = shared->managedObjectContext())
        (void)moc->zqSaveAndHandleError(); // reports its own errors; the mark stays set in memory
    return true;
}
