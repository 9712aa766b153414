#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

// One QCoreApplication per test program, created before any test, so that timers, queued calls
// and the main-thread hop behave as in the application.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
