#include "foundation/ZqLog.h"
#include "foundation/ZqLogContextHandler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what the logger hands to its handlers.
class Recorder : public ZqLogHandler
{
public:
    struct Call
    {
        int level;
        std::optional<QString> file;
        std::optional<QString> function;
        int line;
        std::optional<QString> context;
        QString message;
    };
    QList<Call> calls;
    int flushes = 0;
    void log(ZqLogFlag level, const std::optional<QString>& file, const std::optional<QString>& function, int line,
             const std::optional<QString>& context, const QString& message) override
    {
        calls.append({level.rawValue, file, function, line, context, message});
    }
    void flush() override { ++flushes; }
};

// A logger of its own over a folder of the test; the notices about the folder go to a scratch file.
class ZqLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        notices = std::tmpfile();
        ZqLogPlatform platform;
        platform.bundleIdentifier = QStringLiteral("de.example.Tool");
        platform.processName = QStringLiteral("tool --flag");
        platform.userLogsFolder = dir.path();
        platform.boolDefault = [this](const QString& key) { return defaults.value(key, false); };
        platform.notices = notices;
        ZqLog::setPlatform(platform);
        ZqLog::resetSharedObject();
    }
    void TearDown() override
    {
        ZqLog::setPlatform(ZqLogPlatform{});
        ZqLog::resetSharedObject();
        std::fclose(notices);
    }
    QString folder() const { return dir.path() + QStringLiteral("/tool"); }
    QString printed() const
    {
        std::fflush(notices);
        std::rewind(notices);
        QByteArray all;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, notices))
            all.append(buffer, qsizetype(n));
        return QString::fromUtf8(all);
    }

    QTemporaryDir dir;
    std::FILE* notices = nullptr;
    QHash<QString, bool> defaults;
};

} // namespace

TEST(ZqLogLevelTest, MasksFlagsAndPrefixes)
{
    struct Row
    {
        ZqLogLevel level;
        bool admitsError, admitsWarning, admitsInfo, admitsTimer, admitsDebug, admitsVerbose, admits0x40;
    } const rows[] = {
        {ZqLogLevel::off, false, false, false, false, false, false, false},
        {ZqLogLevel::error, true, false, false, false, false, false, false},
        {ZqLogLevel::warning, true, true, false, false, false, false, false},
        {ZqLogLevel::info, true, true, true, false, false, false, false},
        {ZqLogLevel::timer, true, true, true, true, false, false, false},
        {ZqLogLevel::debug, true, true, true, true, true, false, false},
        {ZqLogLevel::verbose, true, true, true, true, true, true, false},
        {ZqLogLevel::all, true, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        const int raw = int(r.level);
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::error), r.admitsError) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::warning), r.admitsWarning) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::info), r.admitsInfo) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::timer), r.admitsTimer) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::debug), r.admitsDebug) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag::verbose), r.admitsVerbose) << raw;
        EXPECT_EQ(zqLogLevelContains(r.level, ZqLogFlag(0x40)), r.admits0x40) << raw;
        EXPECT_EQ(zqLogLevelFromRaw(std::uint8_t(raw)), r.level);
    }
    // Only the eight masks make a level.
    for (int raw : {0x02, 0x10, 0x7F, 0x04, 0x80})
        EXPECT_FALSE(zqLogLevelFromRaw(std::uint8_t(raw))) << raw;
    // Two bits at once: admitted as soon as one of them is; no prefix row of their own.
    const ZqLogFlag both = ZqLogFlag::error | ZqLogFlag::warning;
    EXPECT_EQ(both.rawValue, 3);
    EXPECT_TRUE(zqLogLevelContains(ZqLogLevel::error, both));

    struct Prefix
    {
        int raw;
        const char* plain;
        const char32_t* mark;
    } const prefixes[] = {
        {1, "E|*** ", U"\U0001F6D1"},   {2, "W|**  ", U"\U0001F536"},    {4, "I|*   ", U"\U0001F537"},
        {8, "T|    ", U"\u23F1"},       {16, "D|    ", U"\u25FE\uFE0F"}, {32, "V|    ", U"\u25FD\uFE0F"},
        {3, "V|    ", U"\u25FD\uFE0F"}, {0, "V|    ", U"\u25FD\uFE0F"},  {64, "V|    ", U"\u25FD\uFE0F"},
    };
    for (const Prefix& p : prefixes) {
        const ZqLogFlag flag(static_cast<std::uint8_t>(p.raw));
        EXPECT_EQ(ZqLog::prefix(flag), QString::fromLatin1(p.plain)) << p.raw;
        EXPECT_EQ(ZqLog::prefix(flag).size(), 6);
        EXPECT_EQ(ZqLog::coloredPrefix(flag), QString::fromUcs4(p.mark) + QLatin1Char(' ') + QLatin1String(p.plain))
            << p.raw;
    }
}

TEST(ZqLogContextHandlerTest, WritesOnlyItsOwnContextAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deeper/folder/Sync.log"));
    {
        ZqLogContextHandler first(path, QStringLiteral("Sync"));
        first.log(ZqLogFlag::info, QStringLiteral("/a/b/c.cpp"), QStringLiteral("f"), 1, QStringLiteral("Sync"),
                  QStringLiteral("kept"));
    }
    ZqLogContextHandler handler(path, QStringLiteral("Sync"));
    EXPECT_EQ(handler.path(), path);
    handler.log(ZqLogFlag::error, {}, {}, 2, std::nullopt, QStringLiteral("no context"));
    handler.log(ZqLogFlag::error, {}, {}, 3, QStringLiteral("sync"), QStringLiteral("other case"));
    handler.log(ZqLogFlag::warning, {}, {}, 4, QStringLiteral("Sync"), QStringLiteral("second"));
    handler.flush();
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression form(QStringLiteral(R"(^I\|\*    \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ kept$)"));
    EXPECT_TRUE(form.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("W|**   ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Z second")));
}

TEST_F(ZqLogFixture, RotationKeepsOnePreviousLog)
{
    auto logger = ZqLog::sharedObject();
    const QString current = folder() + QStringLiteral("/de_example_Tool.log");
    const QString previous = folder() + QStringLiteral("/de_example_Tool-prev.log");
    // Neither file before: an empty current log and no previous one.
    QFile::remove(current);
    QFile::remove(previous);
    const qsizetype noticesBefore = printed().size();
    logger->rotateLogFiles();
    // Rotation names the folder on each of its three path lookups.
    EXPECT_EQ(printed().mid(noticesBefore),
              (QStringLiteral("Using log folder path file://") + folder() + QLatin1Char('\n')).repeated(3));
    EXPECT_EQ(logger->currentLogFilePath(), current);
    EXPECT_TRUE(QFile::exists(current));
    EXPECT_FALSE(QFile::exists(previous));
    EXPECT_EQ(readAll(current), QByteArray());

    logger->log(ZqLogFlag::info, QStringLiteral("/src/share/Writer.cpp"), QStringLiteral("f()"), 7, std::nullopt,
                QStringLiteral("first run"));
    ZqLog::reinitSharedObject();
    ZqLog::sharedObject()->log(ZqLogFlag::info, {}, {}, 1, QStringLiteral("x"), QStringLiteral("second run"));
    ZqLog::reinitSharedObject();
    // Both files before: the old previous log is gone and the old current log took its place.
    EXPECT_TRUE(readAll(previous).contains("[x] second run"));
    EXPECT_FALSE(readAll(previous).contains("first run"));
    EXPECT_EQ(readAll(current), QByteArray());
    EXPECT_EQ(ZqLog::sharedObject()->dataOfPreviousLogFile(), readAll(previous));

    // A program's first logger rotates once: the last run's log is the previous one, not lost.
    ZqLog::setSharedObject(nullptr);
    {
        QFile last(current);
        ASSERT_TRUE(last.open(QIODevice::WriteOnly));
        last.write("I|*    2024-05-01T10:00:00Z [x] last run\n");
    }
    ZqLog::resetSharedObject();
    EXPECT_TRUE(readAll(previous).contains("last run"));
    EXPECT_EQ(readAll(current), QByteArray());
}

TEST_F(ZqLogFixture, LinesLevelsTagsAndHandlers)
{
    auto logger = ZqLog::sharedObject();
    auto recorder = std::make_shared<Recorder>();
    logger->setLogHandler({recorder});

    // At the default level, timer, debug and verbose produce nothing anywhere.
    logger->log(ZqLogFlag::debug, QStringLiteral("/a/b/c.ext"), {}, 1, {}, QStringLiteral("quiet debug"));
    logger->log(ZqLogFlag::verbose, QStringLiteral("/a/b/c.ext"), {}, 1, {}, QStringLiteral("quiet verbose"));
    logger->logTimer(QStringLiteral("never started"), QStringLiteral("/a/b/c.ext"), {}, 1, {});
    EXPECT_TRUE(recorder->calls.isEmpty());

    struct Row
    {
        std::optional<QString> file;
        std::optional<QString> context;
        const char* tag;
    } const rows[] = {
        {QStringLiteral("/a/b/c.ext"), std::nullopt, "[b]"},
        {QStringLiteral("c.ext"), std::nullopt, "[*]"},
        {QStringLiteral("/c.ext"), std::nullopt, "[*]"},
        {QStringLiteral("/a/b/c.ext"), QString(), "[]"},
        {QStringLiteral("/a/b/c.ext"), QStringLiteral("#sync"), "[#sync]"},
    };
    for (const Row& r : rows)
        logger->log(ZqLogFlag::info, r.file, QStringLiteral("fn()"), 12, r.context, QStringLiteral("tagged"));
    const QStringList lines =
        QString::fromUtf8(*logger->dataOfCurrentLogFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].endsWith(QString::fromLatin1(rows[i].tag) + QStringLiteral(" tagged")))
            << lines[i].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^I\|\*    \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[b\] tagged$)"))
                    .match(lines[0])
                    .hasMatch());
    // Handlers get the caller's own arguments.
    ASSERT_EQ(recorder->calls.size(), 5);
    EXPECT_EQ(recorder->calls[0].function, QStringLiteral("fn()"));
    EXPECT_EQ(recorder->calls[0].line, 12);
    EXPECT_EQ(recorder->calls[3].context, QString());
    EXPECT_EQ(recorder->calls[4].context, QStringLiteral("#sync"));

    // Errors and warnings flush; a flag of two bits does not, and carries the last prefix.
    EXPECT_EQ(recorder->flushes, 0);
    logger->setLevel(ZqLogLevel::error);
    logger->log(ZqLogFlag(3), {}, {}, 1, {}, QStringLiteral("two bits"));
    EXPECT_EQ(recorder->flushes, 0);
    logger->log(ZqLogFlag::error, {}, {}, 1, {}, QStringLiteral("an error"));
    EXPECT_EQ(recorder->flushes, 1);
    const QByteArray data = *logger->dataOfCurrentLogFile();
    EXPECT_TRUE(data.contains("V|     ") && data.contains("[*] two bits\n"));
    EXPECT_TRUE(data.contains("E|***  ") && data.contains("[*] an error\n"));

    // A timer never started measures 0 ms.
    logger->setLevel(ZqLogLevel::all);
    logger->logTimer(QStringLiteral("never started"), QStringLiteral("/a/b/c.ext"), {}, 1, {});
    EXPECT_EQ(recorder->calls.last().message, QStringLiteral("0ms <- never started"));
    EXPECT_EQ(recorder->calls.last().level, 8);
}

TEST_F(ZqLogFixture, ShutdownStopsTheFileButNotTheScreenOrTheHandlers)
{
    auto logger = ZqLog::sharedObject();
    auto recorder = std::make_shared<Recorder>();
    logger->setLogHandler({recorder});
    std::FILE* screen = std::tmpfile();
    logger->setScreenFileHandle(fileno(screen));
    logger->setDebug(true);
    logger->log(ZqLogFlag::warning, QStringLiteral("/src/share/Writer.cpp"), {}, 42, {}, QStringLiteral("before"));
    logger->shutdown();
    const QByteArray before = readAll(folder() + QStringLiteral("/de_example_Tool.log"));
    logger->log(ZqLogFlag::info, QStringLiteral("/src/share/Writer.cpp"), {}, 43, {}, QStringLiteral("after"));
    EXPECT_EQ(readAll(folder() + QStringLiteral("/de_example_Tool.log")), before);
    EXPECT_TRUE(before.contains("[share] before"));
    EXPECT_EQ(recorder->calls.size(), 2);

    std::rewind(screen);
    QByteArray shown;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, screen))
        shown.append(buffer, qsizetype(n));
    std::fclose(screen);
    const QString text = QString::fromUtf8(shown);
    // Thread mark, coloured prefix, elapsed seconds, tag, call site, text.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(\x{25FD}\x{FE0F} \x{1F536} W\|\*\*   \d+\.\d{3} \[share\] .*<Writer\.cpp:42> before)"))
            .match(text)
            .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Writer.cpp:43> after\n")));
}

TEST_F(ZqLogFixture, DefaultsAndFolderChoice)
{
    // "LogVerbose" opens the level but keeps the screen off; "Debug" does both.
    defaults.insert(QStringLiteral("LogVerbose"), true);
    ZqLog::reinitSharedObject();
    EXPECT_EQ(ZqLog::sharedObject()->level(), ZqLogLevel::all);
    EXPECT_FALSE(ZqLog::sharedObject()->debug());
    defaults.insert(QStringLiteral("LogVerbose"), false);
    defaults.insert(QStringLiteral("Debug"), true);
    ZqLog::reinitSharedObject();
    EXPECT_EQ(ZqLog::sharedObject()->level(), ZqLogLevel::all);
    EXPECT_TRUE(ZqLog::sharedObject()->debug());

    // A second folder is announced with the old one; the running logger keeps its file there.
    const QString other = dir.path() + QStringLiteral("/other");
    ZqLog::setLogFolderPath(other);
    EXPECT_TRUE(printed().contains(QStringLiteral("!!! Log folder path already set to ") + folder()
                                   + QStringLiteral(" !!!\n")));
    auto logger = ZqLog::sharedObject();
    EXPECT_EQ(logger->pathOfCurrentLogFile(), other + QStringLiteral("/de_example_Tool.log"));
    logger->log(ZqLogFlag::info, {}, {}, 1, {}, QStringLiteral("still the old file"));
    EXPECT_TRUE(readAll(folder() + QStringLiteral("/de_example_Tool.log")).contains("still the old file"));
    ZqLog::reinitSharedObject();
    EXPECT_EQ(ZqLog::sharedObject()->currentLogFilePath(), other + QStringLiteral("/de_example_Tool.log"));
}

TEST_F(ZqLogFixture, AnExtensionWithoutItsSharedFolderWritesNoFile)
{
    ZqLogPlatform extension = ZqLog::platform();
    extension.bundleIdentifier = QStringLiteral("de.example.Tool.ShareExtension");
    ZqLog::setPlatform(extension);
    EXPECT_TRUE(ZqLog::isRunningInExtension());
    ZqLog::resetSharedObject();
    auto logger = ZqLog::sharedObject();
    EXPECT_FALSE(logger->currentLogFilePath());
    EXPECT_EQ(logger->pathOfCurrentLogFile(), QStringLiteral("de_example_Tool_ShareExtension.log"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("de_example_Tool_ShareExtension.log")));

    // With the shared folder: container, process word, then "Logs".
    extension.groupContainer = dir.path() + QStringLiteral("/group");
    ZqLog::setPlatform(extension);
    ZqLog::resetSharedObject();
    EXPECT_EQ(ZqLog::sharedObject()->currentLogFilePath(),
              dir.path() + QStringLiteral("/group/tool/Logs/de_example_Tool_ShareExtension.log"));

    struct Row
    {
        const char* id;
        QVariantMap info;
        bool extension;
    } const rows[] = {
        {"", {}, false},
        {"de.example.Tool", {}, false},
        {"Tool.Extension", {}, false}, // two parts only
        {"de.example.ToolEXTENSION", {}, true},
        {"de.example.Tool", {{QStringLiteral("NSExtension"), QVariantMap()}}, true},
        {"", {{QStringLiteral("CFBundlePackageType"), QStringLiteral("XPC!")}}, true},
    };
    for (const Row& r : rows) {
        ZqLogPlatform p;
        p.bundleIdentifier = QString::fromLatin1(r.id);
        p.infoDictionary = r.info;
        ZqLog::setPlatform(p);
        EXPECT_EQ(ZqLog::isRunningInExtension(), r.extension) << r.id;
    }
}
