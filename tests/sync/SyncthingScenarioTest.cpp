// Computers of one library as driver processes (tests/sync/driver), each with its own copy of the
// package in a folder that a real Syncthing instance keeps equal with the others, as users share a
// library. At the end every computer holds the same records and every change a computer
// acknowledged.
//
// PAPYRANT_SYNCTHING_SEED replays one run, PAPYRANT_SYNCTHING_SCALE multiplies the edits, and
// PAPYRANT_SYNCTHING_REPORT names a file that gets one JSON line per run (the soak under bench/);
// PAPYRANT_SYNC_CONVERGENCE_KEEP (an absolute folder) keeps each run's files there.

#include "convergence/ConvergenceCheck.h"
#include "convergence/SyncthingCluster.h"

#include "sync/SyncAssetInfo.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncLocalStorage.h"
#include "sync/SyncStatus.h"
#include "sync/SyncTransactionStore.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <utility>

using namespace convergence;

namespace {

quint64 baseSeed()
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable("PAPYRANT_SYNCTHING_SEED").toULongLong(&ok);
    return ok ? value : 20261227;
}

int scale()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("PAPYRANT_SYNCTHING_SCALE", &ok);
    return ok && value > 0 ? value : 1;
}

constexpr int kConvergeTimeoutMs = 180000;
constexpr int kMostSettleRounds = 3;
const QString kFolderId = QStringLiteral("library");

// Syncthing's own files, which it keeps per computer.
bool isSyncthingFile(const QString& name)
{
    return name == u".stfolder" || name == u".stignore" || name == u".stversions"
           || (name.startsWith(u".syncthing.") && name.endsWith(u".tmp"))
           || (name.startsWith(u"~syncthing~") && name.endsWith(u".tmp"));
}

// Relative path -> size of every file of a synced folder but Syncthing's own.
QMap<QString, qint64> contentOf(const QString& folder)
{
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (relative.split(u'/').contains(QStringLiteral(".stfolder")) || isSyncthingFile(it.fileName()))
            continue;
        files.insert(relative, it.fileInfo().size());
    }
    return files;
}

// Temporary files of this program's writes that stayed in a package.
QStringList strayTemporaries(const QString& package)
{
    QStringList stray;
    QDirIterator it(package, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().endsWith(u".tmp") && !isSyncthingFile(it.fileName()))
            stray.append(QDir(package).relativeFilePath(it.filePath()));
    }
    return stray;
}

void report(const QString& scenario, quint64 seed, int computers, const Outcome& outcome, qint64 convergeMs)
{
    const QVariantMap line{{QStringLiteral("scenario"), scenario},
                           {QStringLiteral("seed"), QString::number(seed)},
                           {QStringLiteral("computers"), computers},
                           {QStringLiteral("acknowledged"), outcome.acknowledged},
                           {QStringLiteral("lost"), int(outcome.lost.size())},
                           {QStringLiteral("differing"), int(outcome.differ.size())},
                           {QStringLiteral("convergeMs"), convergeMs}};
    std::printf("syncthing run: %s\n", jsonData(line).constData());
    const QString path = qEnvironmentVariable("PAPYRANT_SYNCTHING_REPORT");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(jsonData(line) + '\n');
}

// A disk image of computer `from` made into computer `to`: the same machine id, the same user
// defaults and data folder, and the library's per-device folder where `to` finds it for its copy of
// the package (a clone has the package at the same place). Gives the client id and the next
// transaction number of the copied status.
std::optional<std::pair<QString, qint64>> cloneComputer(const Computer& from, const Computer& to)
{
    const auto info = readInfoFile(infoFileURL(to.package));
    if (!info)
        return std::nullopt;
    const QString base = QStringLiteral("/papyrant/data/");
    const auto fromFolder = localWorkspaceHash(info->workspaceId, QDir::cleanPath(from.package));
    const auto toFolder = localWorkspaceHash(info->workspaceId, QDir::cleanPath(to.package));
    if (!fromFolder || !toFolder || !QDir(to.data).removeRecursively() || !copyTree(from.data, to.data))
        return std::nullopt;
    const QString copied = to.data + base + *toFolder;
    if (!QDir().rename(to.data + base + *fromFolder, copied))
        return std::nullopt;
    const QString statusFile = copied + QStringLiteral("/status-5.json");
    auto status = readSyncStatus(statusFile);
    if (!status)
        return std::nullopt;
    status->libraryUrl = localLibraryUrl(QDir::cleanPath(to.package));
    if (!writeSyncStatus(statusFile, *status))
        return std::nullopt;
    return std::pair{status->localClientId, status->localIndex};
}

// The next transaction number that the writer's mark of a client folder names; -1 without one.
qint64 writerMarkNext(const QString& package, const QString& clientId)
{
    QFile file(package + QStringLiteral("/transactions/") + clientId + QLatin1Char('/')
               + QLatin1String(SyncTransactionStore::kWriterMarkFileName));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return parseJson(file.readAll()).value_or(QVariant()).toMap().value(QStringLiteral("next"), -1).toLongLong();
}

class SyncthingScenarioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SyncthingCluster::available())
            GTEST_SKIP() << "syncthing is not installed (scripts/setup installs it)";
        if (driverPath().isEmpty() || !QFileInfo(driverPath()).isExecutable())
            GTEST_SKIP() << "the sync driver program is not built";
        ASSERT_TRUE(m_dir.isValid());
        if (keepRunFolders()) {
            m_dir.setAutoRemove(false);
            std::printf("syncthing scenario files kept in %s\n", qPrintable(m_dir.path()));
        }
        m_seed = baseSeed();
        m_random.seed(m_seed);
        m_cluster = std::make_unique<SyncthingCluster>(m_dir.path());
        std::printf("syncthing scenario seed %llu, scale %d\n", static_cast<unsigned long long>(m_seed), scale());
    }

    void TearDown() override
    {
        m_cluster.reset(); // every instance stops before the folders go
    }

    // `count` computers; each shares its cloud folder (or, `sharePackage`, the package itself) with
    // the others. The first one creates the library, the others wait until Syncthing brought it.
    void prepare(int count, bool sharePackage = false, int slowInstance = -1, int maxRecvKiBps = 0)
    {
        QStringList shared;
        for (int i = 0; i < count; ++i) {
            const QString name = QString(QChar(u'a' + i));
            const QString cloud = m_dir.filePath(name + QStringLiteral("-cloud"));
            const QString package = sharePackage ? cloud : cloud + QStringLiteral("/Library.papyrant");
            m_computers.append(Computer{name, package, m_dir.filePath(name),
                                        m_dir.filePath(name + QStringLiteral(".acks")),
                                        m_dir.filePath(name + QStringLiteral(".err"))});
            shared.append(cloud);
        }
        Computer creator{QStringLiteral("creator"), m_computers.first().package,
                         m_dir.filePath(QStringLiteral("creator")), m_dir.filePath(QStringLiteral("creator.acks")),
                         m_dir.filePath(QStringLiteral("creator.err"))};
        ASSERT_TRUE(runDriver(creator, {QStringLiteral("--create")})) << qPrintable(tail(creator.errLog));

        QString error;
        ASSERT_TRUE(m_cluster->start(count, &error)) << qPrintable(error);
        ASSERT_TRUE(m_cluster->shareFolder(kFolderId, shared, &error, slowInstance, maxRecvKiBps)) << qPrintable(error);
        // A computer starts once the package's transactions reached it; its identity may come later.
        for (const Computer& c : std::as_const(m_computers))
            ASSERT_TRUE(testsupport::pumpUntil([&] {
                return QFileInfo(c.package + QStringLiteral("/transactions")).isDir();
            })) << "the package did not reach "
                << qPrintable(c.name) << "\n"
                << qPrintable(m_cluster->logTail(int(&c - m_computers.constData())));
    }

    QStringList driverOptions() const
    {
        return {QStringLiteral("--batch"), QStringLiteral("4"), QStringLiteral("--read-every"), QStringLiteral("3")};
    }

    int operations() const { return 40 * scale(); }
    quint64 nextSeed() { return m_random(); }
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    void startDriver(Driver& driver, int computer, const QStringList& extra = {}, const QString& output = {})
    {
        driver.start(m_computers[computer], nextSeed(), operations(), driverOptions() + extra, output);
        EXPECT_TRUE(driver.waitStarted());
    }

    void expectFinished(Driver& driver, int computer)
    {
        ASSERT_TRUE(driver.waitFinished(kProcessTimeoutMs) && driver.succeeded())
            << "driver of " << qPrintable(m_computers[computer].name) << " failed (exit " << driver.exitCode() << "):\n"
            << qPrintable(tail(m_computers[computer].errLog));
    }

    // Polls until every computer's folder holds the same files and Syncthing sees nothing more to
    // carry; gives the milliseconds it took, or -1.
    qint64 waitForEqualFolders()
    {
        QElapsedTimer timer;
        timer.start();
        const bool equal = testsupport::pumpUntil(
            [&] {
                const QMap<QString, qint64> first = contentOf(m_computers.first().package);
                for (qsizetype i = 1; i < m_computers.size(); ++i)
                    if (contentOf(m_computers[i].package) != first)
                        return false;
                return m_cluster->inSync(kFolderId);
            },
            kConvergeTimeoutMs);
        return equal ? timer.elapsed() : -1;
    }

    // Every computer reads everything: the same records everywhere, every acknowledged change there,
    // no temporary file of an interrupted write left in a package.
    Outcome expectConverged(const QString& scenario, qint64 convergeMs)
    {
        EXPECT_GE(convergeMs, 0) << "the folders did not become equal";
        Outcome outcome = compareComputers(m_computers, m_dir.path());
        EXPECT_TRUE(outcome.dumped) << qPrintable(outcome.failure);
        EXPECT_TRUE(outcome.differ.isEmpty()) << "computers differ (seed " << m_seed << "):\n"
                                              << qPrintable(firstLines(outcome.differ));
        EXPECT_TRUE(outcome.lost.isEmpty()) << "acknowledged changes lost (seed " << m_seed << "):\n"
                                            << qPrintable(firstLines(outcome.lost));
        for (const Computer& c : std::as_const(m_computers))
            EXPECT_EQ(strayTemporaries(c.package), QStringList()) << qPrintable(c.name);
        report(scenario, m_seed, int(m_computers.size()), outcome, convergeMs);
        return outcome;
    }

    // Two computers; a works a while, and b becomes a disk clone of it (see cloneComputer).
    void cloneAfterAFirstRun(std::optional<std::pair<QString, qint64>>& cloned)
    {
        ASSERT_NO_FATAL_FAILURE(prepare(2));
        {
            Driver a;
            startDriver(a, 0);
            expectFinished(a, 0);
        }
        ASSERT_GE(waitForEqualFolders(), 0);
        cloned = cloneComputer(m_computers[0], m_computers[1]);
        ASSERT_TRUE(cloned) << "the clone could not be made";
    }

    // Where a driver started with --hold prints its records.
    QString liveDump(int computer) const
    {
        return m_dir.filePath(m_computers[computer].name + QStringLiteral(".live"));
    }

    // Tells the held drivers what to do next (see the driver's --hold): "settle N" or "print".
    static bool askHeldDrivers(const QString& flag, const QString& request)
    {
        QSaveFile file(flag);
        return file.open(QIODevice::WriteOnly) && file.write(request.toUtf8()) >= 0 && file.commit();
    }

    // Ends held drivers whose edits are done. A computer's last read may make it write: a clone that
    // finds it shares its client switches to one of its own and sends again what it sent as the
    // shared one, and the other computer may well have read before that arrived. So both read in
    // rounds, each once the folders are equal, until a round in which neither wrote (at most
    // kMostSettleRounds), and only then print their records. A real difference outlasts the rounds.
    // Gives the milliseconds the folders took to become equal before the first round, or -1.
    qint64 settleHeldDrivers(const QString& flag, Driver* drivers)
    {
        const qint64 convergeMs = waitForEqualFolders();
        for (int round = 1; round <= kMostSettleRounds; ++round) {
            EXPECT_TRUE(askHeldDrivers(flag, QStringLiteral("settle %1").arg(round)));
            QList<QVariantMap> answers;
            const bool answered = testsupport::pumpUntil(
                [&] {
                    answers.clear();
                    for (qsizetype i = 0; i < m_computers.size(); ++i) {
                        const auto answer = parseJson(readAll(m_computers[i].ackLog + QStringLiteral(".settled")));
                        const QVariantMap map = answer ? answer->toMap() : QVariantMap();
                        if (map.value(QStringLiteral("round")).toInt() != round)
                            return !drivers[i].running(); // a driver that ended answers no more
                        answers.append(map);
                    }
                    return true;
                },
                kProcessTimeoutMs);
            if (!answered || answers.size() != m_computers.size()) {
                ADD_FAILURE() << "the held drivers did not answer round " << round;
                return convergeMs;
            }
            EXPECT_GE(waitForEqualFolders(), 0) << "the folders did not become equal after round " << round;
            const bool wrote = std::any_of(answers.cbegin(), answers.cend(), [](const QVariantMap& a) {
                return a.value(QStringLiteral("published")).toLongLong() > 0
                       || a.value(QStringLiteral("clientChanged")).toBool();
            });
            std::printf("settle round %d:", round);
            for (qsizetype i = 0; i < answers.size(); ++i)
                std::printf(" %s wrote %lld%s", qPrintable(m_computers[i].name),
                            answers[i].value(QStringLiteral("published")).toLongLong(),
                            answers[i].value(QStringLiteral("clientChanged")).toBool() ? " as a new client" : "");
            std::printf("\n");
            if (!wrote)
                break;
        }
        EXPECT_TRUE(askHeldDrivers(flag, QStringLiteral("print")));
        return convergeMs;
    }

    // The records that the held drivers printed before they closed: the same on every computer,
    // every acknowledged change there.
    void expectConvergedWhileRunning(const QString& scenario, qint64 convergeMs)
    {
        Outcome outcome;
        outcome.dumped = true;
        QList<QHash<QString, QString>> dumps;
        for (qsizetype i = 0; i < m_computers.size(); ++i) {
            dumps.append(flattenDump(readAll(liveDump(int(i)))));
            ASSERT_FALSE(dumps.last().isEmpty()) << "no records from " << qPrintable(m_computers[i].name);
            for (const QString& line : checkAcknowledged(m_computers, dumps.last()))
                outcome.lost.append(m_computers[i].name + u' ' + line);
            if (i > 0)
                outcome.differ += explainDifferences(differences(dumps.first(), dumps.last()),
                                                     m_computers.first().package, m_computers);
        }
        outcome.acknowledged = acknowledgedCount(m_computers);
        EXPECT_TRUE(outcome.differ.isEmpty()) << "computers differ while running (seed " << m_seed << "):\n"
                                              << qPrintable(firstLines(outcome.differ));
        EXPECT_TRUE(outcome.lost.isEmpty()) << "acknowledged changes missing while running (seed " << m_seed << "):\n"
                                            << qPrintable(firstLines(outcome.lost));
        report(scenario, m_seed, int(m_computers.size()), outcome, convergeMs);
    }

    QTemporaryDir m_dir{runFolderTemplate()};
    quint64 m_seed = 0;
    std::mt19937_64 m_random;
    std::unique_ptr<SyncthingCluster> m_cluster;
    QList<Computer> m_computers;
};

TEST_F(SyncthingScenarioTest, TwoComputersEditAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(prepare(2));
    Driver a;
    Driver b;
    startDriver(a, 0, {QStringLiteral("--purge")});
    startDriver(b, 1, {QStringLiteral("--purge")});
    expectFinished(a, 0);
    expectFinished(b, 1);
    expectConverged(QStringLiteral("two computers"), waitForEqualFolders());
}

// Computer b is a disk clone of computer a, made after a worked a while: the same machine id, the
// same per-device folder. a goes on working; b starts once a's new transactions have reached it.
// Both edit at once, and every change either acknowledged reaches the other.
TEST_F(SyncthingScenarioTest, ClonedComputerWithTheSameMachineId)
{
    std::optional<std::pair<QString, qint64>> cloned;
    ASSERT_NO_FATAL_FAILURE(cloneAfterAFirstRun(cloned));
    const auto& [client, next] = *cloned;
    Driver a;
    startDriver(a, 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return writerMarkNext(m_computers[1].package, client) > next; }))
        << "a's transactions after the copy did not reach b";
    Driver b;
    startDriver(b, 1);
    expectFinished(a, 0);
    expectFinished(b, 1);
    expectConverged(QStringLiteral("cloned computer"), waitForEqualFolders());
}

// The clone starts at the same moment as its original: both begin as the one client at the same
// number, and each learns of the other only from what Syncthing brings while both edit. Each
// computer must hold every acknowledged change while it still runs, not only after a start that
// could rebuild it, and again after one.
TEST_F(SyncthingScenarioTest, ClonedComputerStartedWithItsOriginal)
{
    std::optional<std::pair<QString, qint64>> cloned;
    ASSERT_NO_FATAL_FAILURE(cloneAfterAFirstRun(cloned));
    const QString dumpNow = m_dir.filePath(QStringLiteral("dump-now"));
    const QStringList hold{QStringLiteral("--hold"), dumpNow};
    Driver drivers[2];
    for (int i = 0; i < 2; ++i)
        startDriver(drivers[i], i, hold, liveDump(i));
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            return std::all_of(std::begin(drivers), std::end(drivers), [&](Driver& d) { return !d.running(); })
                   || std::all_of(m_computers.cbegin(), m_computers.cend(), [](const Computer& c) {
                          return QFileInfo::exists(c.ackLog + QStringLiteral(".done"));
                      });
        },
        kProcessTimeoutMs));
    const qint64 convergeMs = settleHeldDrivers(dumpNow, drivers);
    for (int i = 0; i < 2; ++i)
        expectFinished(drivers[i], i);
    expectConvergedWhileRunning(QStringLiteral("clone started with its original, running"), convergeMs);
    expectConverged(QStringLiteral("clone started with its original"), waitForEqualFolders());
}

TEST_F(SyncthingScenarioTest, DriverKilledInTheMiddleStartsAgain)
{
    ASSERT_NO_FATAL_FAILURE(prepare(2));
    Driver a;
    startDriver(a, 0);
    {
        Driver b;
        startDriver(b, 1);
        // kill -9 while it edits: a change may be half written.
        const int after = uniform(300, 2500);
        if (!b.waitFinished(after))
            b.kill();
    }
    Driver again;
    startDriver(again, 1);
    expectFinished(a, 0);
    expectFinished(again, 1);
    expectConverged(QStringLiteral("killed driver"), waitForEqualFolders());
}

TEST_F(SyncthingScenarioTest, ThirdComputerPausedDuringTheEditsJoinsLater)
{
    ASSERT_NO_FATAL_FAILURE(prepare(3));
    // It has the library before it goes off line.
    ASSERT_GE(waitForEqualFolders(), 0);
    QString error;
    ASSERT_TRUE(m_cluster->pause(2, &error)) << qPrintable(error);
    Driver a;
    Driver b;
    Driver c;
    startDriver(a, 0);
    startDriver(b, 1);
    startDriver(c, 2); // edits on its own copy while off line
    expectFinished(a, 0);
    expectFinished(b, 1);
    expectFinished(c, 2);
    ASSERT_TRUE(m_cluster->resume(2, &error)) << qPrintable(error);
    expectConverged(QStringLiteral("paused computer"), waitForEqualFolders());
}

// Every document file a record names is in every copy of the package with the content its
// reference describes.
void expectFilesOfReferences(const QList<Computer>& computers, const QHash<QString, QString>& dump)
{
    int references = 0;
    for (auto it = dump.cbegin(); it != dump.cend(); ++it) {
        if (!it.key().endsWith(u"|asset"))
            continue;
        const QString url = parseJson(it.value().toUtf8()).value_or(QVariant()).toString();
        if (url.isEmpty())
            continue;
        ++references;
        const auto reference = assetInfoFromAssetUrl(url);
        ASSERT_TRUE(reference) << qPrintable(url);
        for (const Computer& c : computers) {
            const auto path = assetFilePathForUrl(c.package, url, QStringLiteral(".dat"));
            ASSERT_TRUE(path) << qPrintable(url);
            const auto info = assetInfoFromFile(*path);
            ASSERT_TRUE(info) << qPrintable(c.name) << " lacks " << qPrintable(*path);
            EXPECT_EQ(info->checksum, reference->checksum) << qPrintable(c.name) << ' ' << qPrintable(*path);
        }
    }
    EXPECT_GT(references, 0);
}

TEST_F(SyncthingScenarioTest, DocumentsWithAttachedFilesTravel)
{
    ASSERT_NO_FATAL_FAILURE(prepare(2));
    const QStringList files{QStringLiteral("--assets"), QStringLiteral("200000")};
    Driver a;
    Driver b;
    startDriver(a, 0, files);
    startDriver(b, 1, files);
    expectFinished(a, 0);
    expectFinished(b, 1);
    const Outcome outcome = expectConverged(QStringLiteral("attached files"), waitForEqualFolders());
    expectFilesOfReferences(m_computers, outcome.first);
}

// The package is the shared folder itself: Syncthing's marker folder, its ignore file and its
// temporary files lie among the library's own files.
TEST_F(SyncthingScenarioTest, SyncthingsOwnFilesInsideThePackage)
{
    ASSERT_NO_FATAL_FAILURE(prepare(2, true));
    for (const Computer& c : std::as_const(m_computers)) {
        QFile ignore(c.package + QStringLiteral("/.stignore"));
        ASSERT_TRUE(ignore.open(QIODevice::WriteOnly));
        ignore.write("// kept on each computer\n*.bak\n");
        ignore.close();
        // What an interrupted transfer of Syncthing leaves.
        QDir().mkpath(c.package + QStringLiteral("/transactions"));
        QFile stale(c.package + QStringLiteral("/transactions/.syncthing.0.dat.tmp"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("{\"c\":");
    }
    Driver a;
    Driver b;
    startDriver(a, 0);
    startDriver(b, 1);
    expectFinished(a, 0);
    expectFinished(b, 1);
    expectConverged(QStringLiteral("own files in the package"), waitForEqualFolders());
}

TEST_F(SyncthingScenarioTest, SyncthingStoppedDuringATransferStartsAgain)
{
    // What computer b receives is slowed down, so that a large file is caught on its way.
    ASSERT_NO_FATAL_FAILURE(prepare(2, false, 1, 400));
    // The whole library reached b first: its Syncthing is stopped while the edits run.
    ASSERT_GE(waitForEqualFolders(), 0);
    const QStringList files{QStringLiteral("--assets"), QStringLiteral("1500000")};
    Driver a;
    Driver b;
    startDriver(a, 0, files);
    startDriver(b, 1);
    const QString receiving = QFileInfo(m_computers[1].package).absolutePath();
    const bool caught = testsupport::pumpUntil([&] {
        QDirIterator it(receiving, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(QStringLiteral("/.syncthing.")) && it.fileInfo().size() > 0)
                return true;
        return false;
    });
    ASSERT_TRUE(caught) << "no transfer was seen in progress\n" << qPrintable(m_cluster->logTail(1));
    m_cluster->stop(1, true);
    // The editing goes on while computer b's Syncthing is gone.
    expectFinished(b, 1);
    QString error;
    ASSERT_TRUE(m_cluster->restart(1, &error)) << qPrintable(error);
    expectFinished(a, 0);
    expectConverged(QStringLiteral("syncthing stopped"), waitForEqualFolders());
}

} // namespace
