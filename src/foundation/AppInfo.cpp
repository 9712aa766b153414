#include "foundation/AppInfo.h"

#include "foundation/UserDefaults.h"

#include <QCoreApplication>

bool zqIsDebug()
{
    static const bool debug = UserDefaults::standard().boolForKey(QStringLiteral("Debug"));
    return debug;
}

QString zqAppName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("App") : name;
}

QString zqAppVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0.0") : version;
}
