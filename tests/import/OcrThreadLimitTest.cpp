#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Runs the probe with `limit` as OMP_THREAD_LIMIT (none when null) and answers what it printed.
QStringList runProbe(const char* limit)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    if (limit)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QString::fromLatin1(limit));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(OCR_THREAD_LIMIT_PROBE), {QStringLiteral("first argument"), QStringLiteral("-x")});
    if (!probe.waitForFinished(testsupport::kWaitLimitMs) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return {QStringLiteral("probe failed: ") + QString::fromLocal8Bit(probe.readAllStandardError())};
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(OcrThreadLimitTest, AProgramStartedWithoutTheLimitStartsAgainWithItAndItsArguments)
{
    EXPECT_EQ(runProbe(nullptr),
              (QStringList{QStringLiteral("1"), QStringLiteral("first argument"), QStringLiteral("-x")}));
    EXPECT_EQ(runProbe(""), (QStringList{QStringLiteral("1"), QStringLiteral("first argument"), QStringLiteral("-x")}));
}

TEST(OcrThreadLimitTest, ALimitAlreadyThereIsKept)
{
    EXPECT_EQ(runProbe("1"),
              (QStringList{QStringLiteral("1"), QStringLiteral("first argument"), QStringLiteral("-x")}));
    EXPECT_EQ(runProbe("4"),
              (QStringList{QStringLiteral("4"), QStringLiteral("first argument"), QStringLiteral("-x")}));
}
