#include "foundation/MuraLogger.h"
#include "foundation/MuraLog.h"
#include "foundation/ZqLog.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::LogCapture;

TEST(MuraLogger, LevelsAndCallSite)
{
    LogCapture capture;
    MuraLogger::error(QStringLiteral("#lib e"));
    MuraLogger::warning(QStringLiteral("#lib w"));
    MuraLogger::info(QStringLiteral("#lib i"));
    MuraLogger::debug(QStringLiteral("#lib d"));
    MuraLogger::verbose(QStringLiteral("#lib v"));
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 5);
    const int levels[] = {1, 2, 4, 16, 32};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].level, levels[i]);
        EXPECT_TRUE(entries[i].file.endsWith(QStringLiteral("MuraLoggerTest.cpp")));
        EXPECT_GT(entries[i].line, 0);
        EXPECT_TRUE(entries[i].context.isEmpty());
    }
}

TEST(MuraLogger, XLogWritesValueAtDebug)
{
    LogCapture capture;
    XLog(QStringLiteral("abc"));
    XLog(42);
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].message, QStringLiteral("••• ? = abc"));
    EXPECT_EQ(entries[0].level, 16);
    EXPECT_EQ(entries[1].message, QStringLiteral("••• ? = 42"));
}

TEST(MuraLogger, XLogAssertIsLazyAndNonFatal)
{
    LogCapture capture;
    int evaluated = 0;
    auto message = [&] {
        ++evaluated;
        return QStringLiteral("boom");
    };
    XLogAssert(true, message());
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.entries().isEmpty());

    int conditionRuns = 0;
    XLogAssert(++conditionRuns == 0, message());
    EXPECT_EQ(conditionRuns, 1);
    EXPECT_EQ(evaluated, 1);
    ASSERT_EQ(capture.entries().size(), 1);
    EXPECT_EQ(capture.entries()[0].message, QStringLiteral("Assertion failed: boom"));
    EXPECT_EQ(capture.entries()[0].level, 1);
}

TEST(MuraLogger, EachLineIsInTheLogFileAtOnce)
{
    QTemporaryDir dir;
    ZqLog::setLogFolderPath(dir.path());
    ZqLog::reinitSharedObject();
    MuraLogger::info(QStringLiteral("#lib first line"));
    MuraLogger::warning(QStringLiteral("#lib second line"));
    MuraLogger::debug(QStringLiteral("#lib below the level"));

    QFile file(dir.filePath(QStringLiteral("app.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("I|*    "));
    EXPECT_TRUE(written.contains("[foundation] #lib first line\n"));
    EXPECT_TRUE(written.contains("#lib second line"));
    EXPECT_FALSE(written.contains("below the level"));
    ZqLog::resetSharedObject();
}
