// Computers of one library as separate processes (tests/sync/driver): they edit at the same time,
// one is killed at random moments, files reach the others late and cut short; at the end every
// computer holds the same records, and every change a computer acknowledged is there.
//
// PAPYRANT_SYNC_CONVERGENCE_SCALE multiplies the amount of work (the benchmark runs it at 10);
// PAPYRANT_SYNC_CONVERGENCE_SEED replays one run.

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

namespace {

#ifndef SYNC_DRIVER_PATH
#define SYNC_DRIVER_PATH ""
#endif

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

constexpr int kProcessTimeoutMs = 600000;

// One computer: its data folder, the package it opens, its acknowledgement log.
struct Computer
{
    QString name;
    QString package;
    QString data;
    QString ackLog;
    QString errLog;
};

// A driver process; its error output goes to a file so that a full pipe never blocks it.
class Driver
{
public:
    // `output` empty: the standard output is dropped.
    void start(const Computer& computer, quint64 seed, int operations, const QStringList& options = {},
               const QString& output = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        m_process.setProcessEnvironment(env);
        m_process.setStandardErrorFile(computer.errLog, QIODevice::Append);
        m_process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
        QStringList args = options;
        args << QStringLiteral("--name") << computer.name << computer.package << computer.data << QString::number(seed)
             << QString::number(operations) << computer.ackLog;
        m_process.start(QStringLiteral(SYNC_DRIVER_PATH), args);
    }
    bool waitStarted() { return m_process.waitForStarted(30000); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits up to `ms` for the process to end on its own.
    bool waitFinished(int ms) { return m_process.waitForFinished(ms); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    bool succeeded() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
};

QString tail(const QString& path, int bytes = 3000)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > bytes)
        file.seek(file.size() - bytes);
    return QString::fromUtf8(file.readAll());
}

// Runs a driver to its end (creation, dump); the dump goes to `output`.
bool runDriver(const Computer& computer, const QStringList& options, const QString& output = {})
{
    Driver driver;
    driver.start(computer, 0, 0, options, output);
    return driver.waitFinished(kProcessTimeoutMs) && driver.succeeded();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// (entity, uid, key) of a dump or a log line; key "_exists" is the record itself, "tag:<uid>" a
// document's tag.
using FieldKey = std::tuple<QString, QString, QString>;

// The dump as a map of canonical value texts.
QHash<QString, QString> flattenDump(const QByteArray& dump)
{
    QHash<QString, QString> fields;
    const std::optional<QVariant> parsed = parseJson(dump);
    if (!parsed)
        return fields;
    for (const QVariant& entity : parsed->toMap().value(QStringLiteral("entities")).toList()) {
        const QString entityName = entity.toMap().value(QStringLiteral("entity")).toString();
        for (const QVariant& record : entity.toMap().value(QStringLiteral("records")).toList()) {
            const QString uid = record.toMap().value(QStringLiteral("uid")).toString();
            const QString prefix = entityName + u'|' + uid + u'|';
            fields.insert(prefix + QStringLiteral("_exists"), QStringLiteral("true"));
            const QVariantMap values = record.toMap().value(QStringLiteral("fields")).toMap();
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                if (it.key() == u"tags") {
                    for (const QVariant& tag : it.value().toList())
                        fields.insert(prefix + QStringLiteral("tag:") + tag.toString(), QStringLiteral("true"));
                    continue;
                }
                fields.insert(prefix + it.key(), zqJSONString(it.value()));
            }
        }
    }
    return fields;
}

// What the dump says for a logged key: an absent tag is false, an absent record does not exist.
QString finalValue(const QHash<QString, QString>& dump, const QString& field)
{
    if (dump.contains(field))
        return dump.value(field);
    if (field.section(u'|', 2).startsWith(u"tag:") || field.endsWith(u"|_exists"))
        return QStringLiteral("false");
    return QStringLiteral("<missing>");
}

struct Intent
{
    QString driver;
    QString batch;
    QString value;
};

// Every acknowledged change survived: a created record exists; a key that only one computer wrote
// ends with its last acknowledged value, or with a value it wrote after that (a kill may have cut
// the acknowledgement of a change that still reached the package); a key that several computers
// wrote ends with one of the written values. Gives the violations.
QStringList checkAcknowledged(const QList<Computer>& computers, const QHash<QString, QString>& dump)
{
    QHash<QString, QList<Intent>> intents; // field -> intents in log order, per computer
    QSet<QString> acked;                   // driver + batch
    for (const Computer& computer : computers) {
        QFile file(computer.ackLog);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const std::optional<QVariant> line = parseJson(file.readLine().trimmed());
            if (!line || line->typeId() != QMetaType::QVariantMap)
                continue; // a line cut short by a kill
            const QVariantMap map = line->toMap();
            const QString batch = map.value(QStringLiteral("batch")).toString();
            if (map.value(QStringLiteral("t")).toString() == u"ack") {
                acked.insert(computer.name + u'|' + batch);
                continue;
            }
            const QString field = map.value(QStringLiteral("entity")).toString() + u'|'
                                  + map.value(QStringLiteral("uid")).toString() + u'|'
                                  + map.value(QStringLiteral("key")).toString();
            intents[field].append(Intent{computer.name, batch, zqJSONString(map.value(QStringLiteral("value")))});
        }
    }

    QStringList problems;
    for (auto it = intents.cbegin(); it != intents.cend(); ++it) {
        const QList<Intent>& list = it.value();
        QSet<QString> writers;
        qsizetype lastAcked = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
            writers.insert(list[i].driver);
            if (acked.contains(list[i].driver + u'|' + list[i].batch))
                lastAcked = i;
        }
        if (lastAcked < 0)
            continue;
        const QString actual = finalValue(dump, it.key());
        QSet<QString> allowed;
        for (qsizetype i = writers.size() == 1 ? lastAcked : 0; i < list.size(); ++i)
            allowed.insert(list[i].value);
        if (!allowed.contains(actual))
            problems.append(it.key() + QStringLiteral(": final ") + actual + QStringLiteral(", last acknowledged ")
                            + list[lastAcked].value + QStringLiteral(" by ") + list[lastAcked].driver
                            + QStringLiteral(" (") + QString::number(writers.size()) + QStringLiteral(" writers)"));
    }
    return problems;
}

// The fields in which two dumps differ.
QStringList differences(const QHash<QString, QString>& a, const QHash<QString, QString>& b)
{
    QStringList out;
    QSet<QString> keys(a.keyBegin(), a.keyEnd());
    for (auto it = b.keyBegin(); it != b.keyEnd(); ++it)
        keys.insert(*it);
    for (const QString& key : std::as_const(keys))
        if (a.value(key, QStringLiteral("<none>")) != b.value(key, QStringLiteral("<none>")))
            out.append(key + QStringLiteral(": ") + a.value(key, QStringLiteral("<none>")) + QStringLiteral(" vs ")
                       + b.value(key, QStringLiteral("<none>")));
    out.sort();
    return out;
}

// One change of a key as the package's transaction files hold it.
struct KeyWrite
{
    QString client;
    qint64 index = 0;
    qint64 version = 0;
    QString value;
};

// The external name of a logged key inside change records.
QString externalKey(const QString& key)
{
    static const QHash<QString, QString> names{{QStringLiteral("deleted_"), QStringLiteral("_deleted")},
                                               {QStringLiteral("archived"), QStringLiteral("hide")},
                                               {QStringLiteral("dateCreated"), QStringLiteral("created")},
                                               {QStringLiteral("currencyCode"), QStringLiteral("currency")}};
    return names.value(key, key);
}

// Every change of (uid, key) in the package's transaction files.
QList<KeyWrite> keyWrites(const QString& package, const QString& uid, const QString& key)
{
    const bool tag = key.startsWith(u"tag:");
    const QString name = tag ? QStringLiteral("tags") : externalKey(key);
    QList<KeyWrite> writes;
    const QString root = package + QStringLiteral("/transactions");
    QDirIterator it(root, {QStringLiteral("*.dat")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString client = QDir(root).relativeFilePath(path).section(u'/', 0, 0);
        const QList<QByteArray> lines = readAll(path).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const std::optional<QVariant> record = parseJson(lines[i]);
            if (!record)
                continue;
            const QVariantMap map = record->toMap();
            if (map.value(QStringLiteral("_id")).toString() != uid || !map.contains(name))
                continue;
            QVariant value = map.value(name);
            if (tag) {
                const QVariantMap tags = value.toMap();
                if (!tags.contains(key.mid(4)))
                    continue;
                value = tags.value(key.mid(4));
            }
            writes.append(KeyWrite{client, QFileInfo(path).baseName().toLongLong(),
                                   map.value(QStringLiteral("_v")).toLongLong(), zqJSONString(value)});
        }
    }
    std::sort(writes.begin(), writes.end(), [](const KeyWrite& a, const KeyWrite& b) { return a.version < b.version; });
    return writes;
}

// Client id -> computer name, from the status files in the computers' data folders.
QHash<QString, QString> clientNames(const QList<Computer>& computers)
{
    QHash<QString, QString> names;
    for (const Computer& computer : computers) {
        QDirIterator it(computer.data, {QStringLiteral("status-5.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const std::optional<QVariant> status = parseJson(readAll(it.next())))
                names.insert(status->toMap().value(QStringLiteral("localClientId")).toString(), computer.name);
    }
    return names;
}

QString describeWrites(const QList<KeyWrite>& writes, const QHash<QString, QString>& names)
{
    QStringList parts;
    for (const KeyWrite& w : writes)
        parts.append(QStringLiteral("v%1 by %2(%3) #%4 = %5")
                         .arg(w.version)
                         .arg(w.client.left(6), names.value(w.client, QStringLiteral("?")))
                         .arg(w.index)
                         .arg(w.value));
    return parts.join(QStringLiteral("; "));
}

QString firstLines(const QStringList& lines, int count = 25)
{
    return lines.mid(0, count).join(u'\n')
           + (lines.size() > count
                  ? QStringLiteral("\n... ") + QString::number(lines.size() - count) + QStringLiteral(" more")
                  : QString());
}

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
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
        if (QString::fromUtf8(SYNC_DRIVER_PATH).isEmpty()
            || !QFileInfo(QStringLiteral(SYNC_DRIVER_PATH)).isExecutable())
            GTEST_SKIP() << "the sync driver program is not built";
        ASSERT_TRUE(m_dir.isValid());
        if (qEnvironmentVariableIsSet("PAPYRANT_SYNC_CONVERGENCE_KEEP")) {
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
        QList<QHash<QString, QString>> dumps;
        for (const Computer& c : computers) {
            const QString output = m_dir.filePath(c.name + QStringLiteral(".dump"));
            ASSERT_TRUE(runDriver(c, {QStringLiteral("--dump")}, output))
                << "dump of " << qPrintable(c.name) << " failed:\n"
                << qPrintable(tail(c.errLog));
            dumps.append(flattenDump(readAll(output)));
            ASSERT_FALSE(dumps.last().isEmpty()) << "empty dump of " << qPrintable(c.name);
        }
        const QHash<QString, QString> names = clientNames(computers);
        QStringList differing;
        for (qsizetype i = 1; i < dumps.size(); ++i) {
            const QStringList diff = differences(dumps.first(), dumps[i]);
            for (const QString& line : diff) {
                const QString field = line.section(QStringLiteral(": "), 0, 0);
                const QList<KeyWrite> writes =
                    keyWrites(computers.first().package, field.section(u'|', 1, 1), field.section(u'|', 2));
                differing.append(computers.first().name + u'/' + computers[i].name + u' ' + line
                                 + QStringLiteral("\n    writes: ") + describeWrites(writes, names));
            }
        }
        EXPECT_TRUE(differing.isEmpty()) << "computers differ (seed " << m_seed << "):\n"
                                         << qPrintable(firstLines(differing));
        const QStringList lost = checkAcknowledged(computers, dumps.first());
        EXPECT_TRUE(lost.isEmpty()) << "acknowledged changes lost (seed " << m_seed << "):\n"
                                    << qPrintable(firstLines(lost));
    }

    QTemporaryDir m_dir;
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
