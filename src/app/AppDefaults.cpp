#include "app/AppDefaults.h"

#include "foundation/UserDefaults.h"
#include "pdf/SmartPDFSqueezeMode.h"

bool AppDefaults::isBetaVersion(const QString& version)
{
    return version.contains(QLatin1Char('b'));
}

QVariantMap AppDefaults::registeredDefaults(const QString& version)
{
    QVariantMap values{
        {QStringLiteral("QYPDFAutoScales"), true},   {QStringLiteral("QYPDFDisplayMode"), 1},
        {QStringLiteral("ReminderActive"), true},    {QStringLiteral("ReminderEndOf"), 0},
        {QStringLiteral("ReminderPeriod"), 0},       {QStringLiteral("ShowUnconfirmed"), false},
        {QStringLiteral("recoCurrency"), true},      {QStringLiteral("recoPages"), 3},
        {QStringLiteral("recoPlainNumbers"), false}, {QStringLiteral("showWindowTitle"), true},
    };
    if (isBetaVersion(version))
        values.insert(QStringLiteral("Beta"), true);
    return values;
}

void AppDefaults::registerDefaults(UserDefaults& defaults, const QString& version)
{
    defaults.registerDefaults(registeredDefaults(version));
    defaults.synchronize();
    applyStoredSqueezeModes(defaults);
}

bool AppDefaults::applyStoredSqueezeModes(const UserDefaults& defaults)
{
    (void)squeezeModes(); // the built-in list exists first, whatever is stored
    const QVariant stored = defaults.value(QStringLiteral("SqueezeModeDefinitions"));
    if (!stored.isValid() || stored.isNull())
        return true;
    const QByteArray json =
        stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    return applySqueezeModeDefinitions(json);
}
