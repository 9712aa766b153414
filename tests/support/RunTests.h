#pragma once

#include "support/LeakCheck.h"
#include "support/TestFolders.h"

#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>

namespace testsupport {

// The body of every test program's main(): one application object of type App (QCoreApplication,
// or QGuiApplication for tests that draw text), created before any test, so that timers, queued
// calls and the main-thread hop behave as in the application. Everything the tests write stays in
// the program's own temporary folders.
template <class App>
int runTests(int argc, char** argv)
{
    if (!TestFolders::setUp()) {
        std::fprintf(stderr, "could not make the temporary folders of the test\n");
        return 1;
    }
    int result = 0;
    {
        App app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
        ScopedService<Trash> trash(std::make_shared<FolderTrash>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        // Written now, so that nothing is written after the folders are gone.
        UserDefaults::standard().synchronize();
    }
    TestFolders::tearDown();
    checkLeaksBeforeExit();
    return result;
}

} // namespace testsupport
