#include "support/TestFolders.h"

#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>

// One QCoreApplication per test program, created before any test, so that timers, queued calls
// and the main-thread hop behave as in the application. Everything the tests write stays in the
// program's own temporary folders.
int main(int argc, char** argv)
{
    if (!testsupport::TestFolders::setUp()) {
        std::fprintf(stderr, "could not make the temporary folders of the test\n");
        return 1;
    }
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
        ScopedService<Trash> trash(std::make_shared<testsupport::FolderTrash>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // Written now, so that nothing is written after the folders are gone.
        UserDefaults::standard().synchronize();
    }
    testsupport::TestFolders::tearDown();
    return result;
}
