#include "settings/UserDefaultsSetup.h"

#include "settings/LogFilterTokens.h"

#include "foundation/LogFilter.h"

#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QStringList>

namespace {

const QString kVersion = QStringLiteral("AppUserDefaultsVersion");
const QString kSqueezeModeDefinitions = QStringLiteral("SqueezeModeDefinitions");

// A value that reads the same whether or not the registration is there.
void rewriteBool(UserDefaults& defaults, const QString& key)
{
    defaults.setValue(key, defaults.boolForKey(key));
}

void rewriteIfPresent(UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.value(key);
    if (value.isValid() && !value.isNull())
        defaults.setValue(key, value);
}

QString described(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("nil");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    return value.toString();
}

} // namespace

namespace UserDefaultsSetup {

void dump(const UserDefaults& defaults)
{
    for (const char* key :
         {"AppUserDefaultsVersion", "VisionLanguage", "VisionBest", "VisionLangCorrection", "SqueezeMode",
          "InsertNewPagesOnTop", "LimitPageSize", "SaveAsPDFA", "SaveAsPDFLinearized"}) {
        const QString name = QString::fromLatin1(key);
        MuraLogger::info(QStringLiteral("  ") + name + QStringLiteral(" = ") + described(defaults.value(name)));
    }
}

void setupDefaults(UserDefaults& defaults)
{
    MuraLogger::info(QStringLiteral("Setup user defaults"));
    dump(defaults);
    if (defaults.integerForKey(kVersion) < kCurrentVersion) {
        defaults.setValue(kVersion, kCurrentVersion);
        defaults.registerDefaults({{QStringLiteral("SidebarVisible"), true},
                                   {QStringLiteral("VisionGuessLanguage"), true},
                                   {QStringLiteral("VisionBest"), true},
                                   {QStringLiteral("VisionLangCorrection"), false},
                                   {QStringLiteral("VisionLanguage"), QStringLiteral("en-US")}});
        rewriteBool(defaults, QStringLiteral("SidebarVisible"));
        rewriteBool(defaults, QStringLiteral("VisionBest"));
        rewriteBool(defaults, QStringLiteral("VisionLangCorrection"));
        rewriteIfPresent(defaults, QStringLiteral("VisionLanguage"));
        rewriteBool(defaults, QStringLiteral("ScreenshotOrderOut"));
        rewriteIfPresent(defaults, QStringLiteral("SqueezeMode"));
        rewriteIfPresent(defaults, kSqueezeModeDefinitions);
    }
    defaults.registerDefaults({{QStringLiteral("SidebarVisible"), true},
                               {QStringLiteral("VisionBest"), true},
                               {QStringLiteral("VisionLangCorrection"), false},
                               {QStringLiteral("LimitPageSize"), 0}});
    defaults.synchronize();
    MuraLogger::info(QStringLiteral("Setup user defaults (after updates)"));
    dump(defaults);
    LogFilter::setExcludedStrings(
        LogFilterTokens::tokens(defaults.stringForKey(QStringLiteral("LogFilterExcludeStrings"))));
}

} // namespace UserDefaultsSetup
