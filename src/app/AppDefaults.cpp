#include "app/AppDefaults.h"

#include "foundation/UserDefaults.h"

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
}
