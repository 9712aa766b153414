#include "support/LeakCheck.h"
#include "support/TestFolders.h"
#include "support/WebViewSanitizer.h"

#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

// The shell's tests run with a QApplication (windows on the offscreen platform) in the test's own
// temporary home.
int main(int argc, char** argv)
{
    if (!testsupport::TestFolders::setUp()) {
        std::fprintf(stderr, "could not make the temporary folders of the test\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
        ScopedService<Trash> trash(std::make_shared<testsupport::FolderTrash>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        UserDefaults::standard().synchronize();
    }
    testsupport::TestFolders::tearDown();
    testsupport::checkLeaksBeforeExit();
    return result;
}
