/*
 * Checks the debug switch, which keeps the value of its first reading, and the application's name
 * and version as Qt holds them.
 */
#include "foundation/AppInfo.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// Needs to hold the first call of zqIsDebug() in the process, since an earlier one would already
// have fixed the answer.
TEST(AppInfo, DebugSwitchIsReadOnce)
{
    UserDefaults::standard().removeObject(QStringLiteral("Debug"));
    EXPECT_FALSE(zqIsDebug());
    UserDefaults::standard().setValue(QStringLiteral("Debug"), true);
    EXPECT_FALSE(zqIsDebug()); // takes effect only at the next start
    UserDefaults::standard().removeObject(QStringLiteral("Debug"));
}

TEST(AppInfo, NameAndVersionWithFallbacks)
{
    // Name and version are shared by the whole process, so they are saved here and put back at the
    // end.
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();

    QCoreApplication::setApplicationName(QStringLiteral("Papyrant"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
    EXPECT_EQ(zqAppName(), QStringLiteral("Papyrant"));
    EXPECT_EQ(zqAppVersion(), QStringLiteral("2.3"));
    QCoreApplication::setApplicationName(QString());
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(zqAppVersion(), QStringLiteral("0.0"));

    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
}
