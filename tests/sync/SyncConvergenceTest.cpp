// Computers of one library as separate processes (tests/sync/driver): they edit at the same time,
// one is killed at random moments, files reach the others late and cut short; at the end every
// computer holds the same records, and every change a computer acknowledged is there.
//
// PAPYRANT_SYNC_CONVERGENCE_SCALE multiplies the amount of work (the benchmark runs it at 10);
// PAPYRANT_SYNC_CONVERGENCE_SEED replays one run; PAPYRANT_SYNC_CONVERGENCE_KEEP (an absolute folder)
// keeps each run's files there.

#include "convergence/ConvergenceCheck.h"

#include "sync/SyncFileCoordinator.h"
#include "sync/SyncTransaction.h"
#include "sync/SyncTransactionStore.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <random>

using namespace convergence;

namespace {

int scale()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("PAPYRANT_SYNC_CONVERGENCE_SCALE", &ok);
    return ok && value > 0 ? value : 1;
}

quint64 baseSeed()
{
    bool ok = false;
    const quint64 value = qEnvironmentVariable("PAPYRANT_SYNC_CONVERGENCE_SEED").toULongLong(&ok);
    return ok ? value : 20261221;
}

// Writes bytes in place, without a temporary file, as a cloud client does.
bool writeInPlace(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Carries the files each computer adds to its copy of the package into the other copies: late, a
// few per round, in random order, some first cut short and completed in a later round.
class CloudCopier
{
public:
    CloudCopier(QStringList packages, quint64 seed) : m_packages(std::move(packages)), m_random(seed) {}

    // One round: notice new files, then deliver a random handful of the waiting ones.
    void round()
    {
        scan();
        if (m_waiting.isEmpty())
            return;
        const int deliveries = std::uniform_int_distribution<int>(0, 4)(m_random);
        for (int i = 0; i < deliveries && !m_waiting.isEmpty(); ++i) {
            const qsizetype pick = std::uniform_int_distribution<qsizetype>(0, m_waiting.size() - 1)(m_random);
            const Transfer transfer = m_waiting.at(pick);
            const QByteArray data = readAll(transfer.source);
            if (data.isEmpty())
                continue;
            const bool cut = !m_cut.contains(transfer.target) && data.size() > 8
                             && std::uniform_int_distribution<int>(0, 3)(m_random) == 0;
            if (cut) {
                const qsizetype length = std::uniform_int_distribution<qsizetype>(1, data.size() - 1)(m_random);
                writeInPlace(transfer.target, data.left(length));
                m_cut.insert(transfer.target);
                ++m_cutCount;
                continue; // stays waiting, completed later
            }
            writeInPlace(transfer.target, data);
            m_waiting.removeAt(pick);
            ++m_delivered;
        }
    }

    // Everything delivered in full; true once every copy holds every file.
    bool finish()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            scan();
            if (m_waiting.isEmpty())
                return true;
            for (const Transfer& transfer : std::as_const(m_waiting))
                writeInPlace(transfer.target, readAll(transfer.source));
            m_delivered += int(m_waiting.size());
            m_waiting.clear();
        }
        scan();
        return m_waiting.isEmpty();
    }

    int delivered() const { return m_delivered; }
    int cutCount() const { return m_cutCount; }

private:
    struct Transfer
    {
        QString source;
        QString target;
    };

    // A client's files are written only in the copy of the computer that owns the client, so a
    // file that one copy lacks or holds shorter is waiting for delivery there.
    void scan()
    {
        m_waiting.clear();
        for (const QString& from : std::as_const(m_packages)) {
            const QString root = from + QStringLiteral("/transactions");
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString source = it.next();
                if (!source.endsWith(QStringLiteral(".dat")))
                    continue; // a write still in progress under its temporary name
                const qint64 size = QFileInfo(source).size();
                const QString relative = QDir(from).relativeFilePath(source);
                for (const QString& to : std::as_const(m_packages)) {
                    if (to == from)
                        continue;
                    const QFileInfo target(to + u'/' + relative);
                    if (!target.exists() || target.size() < size)
                        m_waiting.append(Transfer{source, target.absoluteFilePath()});
                }
            }
        }
    }

    QStringList m_packages;
    std::mt19937_64 m_random;
    QList<Transfer> m_waiting;
    QSet<QString> m_cut;
    int m_delivered = 0;
    int m_cutCount = 0;
};

class SyncConvergenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (driverPath().isEmpty() || !QFileInfo(driverPath()).isExecutable())
            GTEST_SKIP() << "the sync driver program is not built";
        ASSERT_TRUE(m_dir.isValid());
        if (keepRunFolders()) {
            m_dir.setAutoRemove(false);
            std::printf("sync convergence files kept in %s\n", qPrintable(m_dir.path()));
        }
        m_seed = baseSeed();
        m_random.seed(m_seed);
        RecordProperty("seed", std::to_string(m_seed));
        std::printf("sync convergence seed %llu, scale %d\n", static_cast<unsigned long long>(m_seed), scale());
    }

    Computer computer(const QString& name, const QString& package)
    {
        return Computer{name, package, m_dir.filePath(name), m_dir.filePath(name + QStringLiteral(".acks")),
                        m_dir.filePath(name + QStringLiteral(".err"))};
    }

    quint64 nextSeed() { return m_random(); }
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    // Every computer reads everything; all dumps are equal and hold every acknowledged change. A
    // difference is shown with every write of its key that the package holds.
    void expectConverged(const QList<Computer>& computers)
    {
        const Outcome outcome = compareComputers(computers, m_dir.path());
        ASSERT_TRUE(outcome.dumped) << qPrintable(outcome.failure);
        EXPECT_TRUE(outcome.differ.isEmpty()) << "computers differ (seed " << m_seed << "):\n"
                                              << qPrintable(firstLines(outcome.differ));
        EXPECT_TRUE(outcome.lost.isEmpty()) << "acknowledged changes lost (seed " << m_seed << "):\n"
                                            << qPrintable(firstLines(outcome.lost));
    }

    QTemporaryDir m_dir{runFolderTemplate()};
    quint64 m_seed = 0;
    std::mt19937_64 m_random;
};

TEST_F(SyncConvergenceTest, SharedFolderWithKilledComputerConverges)
{
    const QString package = m_dir.filePath(QStringLiteral("Library.papyrant"));
    const Computer creator = computer(QStringLiteral("creator"), package);
    ASSERT_TRUE(runDriver(creator, {QStringLiteral("--create")})) << qPrintable(tail(creator.errLog));

    const QList<Computer> computers{computer(QStringLiteral("a"), package), computer(QStringLiteral("b"), package),
                                    computer(QStringLiteral("c"), package)};
    const int operations = 300 * scale();

    Driver a;
    Driver b;
    a.start(computers[0], nextSeed(), operations);
    b.start(computers[1], nextSeed(), operations);
    ASSERT_TRUE(a.waitStarted() && b.waitStarted());

    // c is killed at random moments and started again, then runs one last time to its end.
    int kills = 0;
    for (int run = 0; run < 5; ++run) {
        Driver c;
        c.start(computers[2], nextSeed(), run < 4 ? operations : operations / 2);
        ASSERT_TRUE(c.waitStarted());
        if (run < 4) {
            if (!c.waitFinished(uniform(150, 1500 * scale()))) {
                c.kill();
                ++kills;
            } else {
                ASSERT_TRUE(c.succeeded()) << qPrintable(tail(computers[2].errLog));
            }
        } else {
            ASSERT_TRUE(c.waitFinished(kProcessTimeoutMs));
            ASSERT_TRUE(c.succeeded()) << "exit " << c.exitCode() << "\n" << qPrintable(tail(computers[2].errLog));
        }
    }
    ASSERT_TRUE(a.waitFinished(kProcessTimeoutMs) && a.succeeded()) << qPrintable(tail(computers[0].errLog));
    ASSERT_TRUE(b.waitFinished(kProcessTimeoutMs) && b.succeeded()) << qPrintable(tail(computers[1].errLog));
    std::printf("computer c killed %d times\n", kills);

    expectConverged(computers);
}

TEST_F(SyncConvergenceTest, CopiesCarriedLateAndCutShortConverge)
{
    const QString origin = m_dir.filePath(QStringLiteral("origin/Library.papyrant"));
    const Computer creator = computer(QStringLiteral("creator"), origin);
    ASSERT_TRUE(runDriver(creator, {QStringLiteral("--create")})) << qPrintable(tail(creator.errLog));

    QList<Computer> computers;
    QStringList packages;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        const QString package = m_dir.filePath(name + QStringLiteral("-cloud/Library.papyrant"));
        ASSERT_TRUE(copyTree(origin, package));
        packages.append(package);
        computers.append(computer(name, package));
    }

    const int operations = 200 * scale();
    std::vector<std::unique_ptr<Driver>> drivers;
    for (const Computer& c : computers) {
        drivers.push_back(std::make_unique<Driver>());
        drivers.back()->start(c, nextSeed(), operations);
        ASSERT_TRUE(drivers.back()->waitStarted());
    }

    CloudCopier copier(packages, nextSeed());
    QTimer rounds;
    QObject::connect(&rounds, &QTimer::timeout, [&] { copier.round(); });
    rounds.start(20);
    const bool ended = testsupport::pumpUntil(
        [&] { return std::none_of(drivers.begin(), drivers.end(), [](const auto& d) { return d->running(); }); },
        kProcessTimeoutMs);
    rounds.stop();
    ASSERT_TRUE(ended);
    for (qsizetype i = 0; i < computers.size(); ++i)
        ASSERT_TRUE(drivers[size_t(i)]->succeeded()) << qPrintable(tail(computers[i].errLog));

    ASSERT_TRUE(copier.finish());
    std::printf("copier delivered %d files, %d first cut short\n", copier.delivered(), copier.cutCount());
    expectConverged(computers);
}

// Two computers set the same key with the same version; two others read their files in opposite
// orders. Whatever the order, every computer must settle the tie alike (here for the writer whose
// client id sorts first). The writers' ids sort after any reader's, so that a reader comparing its
// own id instead of the two writers' keeps whichever value it read first.
TEST_F(SyncConvergenceTest, EqualVersionTieSettlesAlikeInEitherReadingOrder)
{
    const QString origin = m_dir.filePath(QStringLiteral("origin/Library.papyrant"));
    const Computer creator = computer(QStringLiteral("creator"), origin);
    ASSERT_TRUE(runDriver(creator, {QStringLiteral("--create")})) << qPrintable(tail(creator.errLog));

    const QString first = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzy"); // sorts first: its value wins
    const QString second = QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzz");
    auto transaction = [](const QString& value) {
        return encodeTransaction({QVariantMap{{QStringLiteral("_id"), QStringLiteral("00000000000000000000000001")},
                                              {QStringLiteral("_type"), QStringLiteral("settings")},
                                              {QStringLiteral("_v"), 1},
                                              {QStringLiteral("sTemplateReference"), value}}},
                                 1700000000);
    };
    auto deliver = [&](const QString& package, const QString& client, const QString& value) {
        SyncFileCoordinator files;
        SyncTransactionStore store(package, QStringLiteral(".dat"), files);
        return store.writeTransaction(client, 0, transaction(value));
    };
    auto reference = [&](const Computer& c) {
        const QString output = m_dir.filePath(c.name + QStringLiteral(".dump"));
        if (!runDriver(c, {QStringLiteral("--dump")}, output))
            return QStringLiteral("<dump failed>");
        return flattenDump(readAll(output))
            .value(QStringLiteral("SettingsSchema|00000000000000000000000001|sTemplateReference"));
    };

    // One reader gets the second writer's file alone first, then the first writer's.
    const Computer late = computer(QStringLiteral("late"), m_dir.filePath(QStringLiteral("late/Library.papyrant")));
    ASSERT_TRUE(copyTree(origin, late.package));
    ASSERT_TRUE(deliver(late.package, second, QStringLiteral("second")));
    EXPECT_EQ(reference(late), QStringLiteral("\"second\""));
    ASSERT_TRUE(deliver(late.package, first, QStringLiteral("first")));
    const QString lateValue = reference(late);

    // The other reader finds both at once.
    const Computer both = computer(QStringLiteral("both"), m_dir.filePath(QStringLiteral("both/Library.papyrant")));
    ASSERT_TRUE(copyTree(origin, both.package));
    ASSERT_TRUE(deliver(both.package, second, QStringLiteral("second")));
    ASSERT_TRUE(deliver(both.package, first, QStringLiteral("first")));
    const QString bothValue = reference(both);

    EXPECT_EQ(bothValue, QStringLiteral("\"first\""));
    EXPECT_EQ(lateValue, bothValue);
}

} // namespace
