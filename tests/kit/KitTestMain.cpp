#include "support/LeakCheck.h"
#include "support/TestFolders.h"
#include "support/WebViewSanitizer.h"

#include "kit/KitApplication.h"

#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFont>

#include <cstdio>

// As the test support's main, with the program's widget application on the offscreen platform and a fixed
// font, so that text measures the same on every machine.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!testsupport::TestFolders::setUp()) {
        std::fprintf(stderr, "could not make the temporary folders of the test\n");
        return 1;
    }
    // As the program: web views share the windows' graphics contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int result = 0;
    {
        KitApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("papyrant-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("papyrant-tests"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        ScopedService<Trash> trash(std::make_shared<testsupport::FolderTrash>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
        UserDefaults::standard().synchronize();
    }
    testsupport::TestFolders::tearDown();
    testsupport::checkLeaksBeforeExit();
    return result;
}
