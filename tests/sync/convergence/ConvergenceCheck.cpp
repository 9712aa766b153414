#include "ConvergenceCheck.h"

#include "sync/SyncTestFiles.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

#ifndef SYNC_DRIVER_PATH
#define SYNC_DRIVER_PATH ""
#endif

namespace convergence {

QString driverPath()
{
    return QStringLiteral(SYNC_DRIVER_PATH);
}

bool keepRunFolders()
{
    return qEnvironmentVariableIsSet("PAPYRANT_SYNC_CONVERGENCE_KEEP");
}

QString runFolderTemplate()
{
    const QString kept = qEnvironmentVariable("PAPYRANT_SYNC_CONVERGENCE_KEEP");
    const QString parent = QDir::isAbsolutePath(kept) && QDir().mkpath(kept) ? kept : QDir::tempPath();
    return parent + QStringLiteral("/papyrant-run-XXXXXX");
}

void Driver::start(const Computer& computer, quint64 seed, int operations, const QStringList& options,
                   const QString& output)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    m_process.setProcessEnvironment(env);
    m_process.setStandardErrorFile(computer.errLog, QIODevice::Append);
    m_process.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    QStringList args = options;
    args << QStringLiteral("--name") << computer.name << computer.package << computer.data << QString::number(seed)
         << QString::number(operations) << computer.ackLog;
    m_process.start(driverPath(), args);
}

void Driver::kill()
{
    m_process.kill();
    m_process.waitForFinished(30000);
}

bool Driver::succeeded() const
{
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
           && m_process.exitCode() == 0;
}

QString tail(const QString& path, int bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > bytes)
        file.seek(file.size() - bytes);
    return QString::fromUtf8(file.readAll());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool runDriver(const Computer& computer, const QStringList& options, const QString& output)
{
    Driver driver;
    driver.start(computer, 0, 0, options, output);
    return driver.waitFinished(kProcessTimeoutMs) && driver.succeeded();
}

bool copyTree(const QString& from, const QString& to)
{
    return synctest::copyFolder(from, to);
}

QHash<QString, QString> flattenDump(const QByteArray& dump)
{
    QHash<QString, QString> fields;
    const JsonResult<QVariant> parsed = parseJson(dump);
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

namespace {

// What the dump says for a logged key: an absent tag is false, an absent record does not exist.
QString finalValue(const QHash<QString, QString>& dump, const QString& field)
{
    if (dump.contains(field))
        return dump.value(field);
    if (field.section(u'|', 2).startsWith(u"tag:") || field.endsWith(u"|_exists"))
        return QStringLiteral("false");
    return QStringLiteral("<missing>");
}

// When an acknowledged write of a key was written, as its computer's store had it: the key's
// version and the client that wrote it. A version below 0: another write had taken the key over
// before the acknowledgement; 0: not known.
struct Stamp
{
    qint64 version = 0;
    QString writer;

    // The sync rules: the higher version wins; at one version the writer whose id sorts first.
    bool beats(const Stamp& other) const
    {
        return version != other.version ? version > other.version
                                        : !sameWriter(writer, other.writer) && writer < other.writer;
    }
    bool ties(const Stamp& other) const { return version == other.version && sameWriter(writer, other.writer); }
    // A client that two computers wrote as (a cloned disk) and the clients each went on as (its id
    // with a tail, which sorts right after it against every other): a write acknowledged under the
    // shared one may settle under the new one, where its number went to the other's version.
    static bool sameWriter(const QString& a, const QString& b) { return a.startsWith(b) || b.startsWith(a); }
    bool operator==(const Stamp&) const = default;
};

struct Intent
{
    QString driver;
    QString batch;
    QString value;
    std::optional<Stamp> stamp; // of its acknowledgement
    bool superseded = false;    // a later change of the same save wrote the key again
};

// The intents of every logged key (in log order, per computer) and the acknowledged batches.
void readLogs(const QList<Computer>& computers, QHash<QString, QList<Intent>>& intents, QSet<QString>& acked,
              int* ackLines = nullptr)
{
    for (const Computer& computer : computers) {
        QFile file(computer.ackLog);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const JsonResult<QVariant> line = parseJson(file.readLine().trimmed());
            if (!line || line->typeId() != QMetaType::QVariantMap)
                continue; // a line cut short by a kill
            const QVariantMap map = line->toMap();
            const QString batch = map.value(QStringLiteral("batch")).toString();
            const QString field = map.value(QStringLiteral("entity")).toString() + u'|'
                                  + map.value(QStringLiteral("uid")).toString() + u'|'
                                  + map.value(QStringLiteral("key")).toString();
            if (map.value(QStringLiteral("t")).toString() == u"ack") {
                acked.insert(computer.name + u'|' + batch);
                if (ackLines)
                    ++*ackLines;
                // The intent it acknowledges is the last of this computer's batch for the key.
                QList<Intent>& list = intents[field];
                for (qsizetype i = list.size() - 1; i >= 0; --i) {
                    if (list[i].driver == computer.name && list[i].batch == batch) {
                        if (map.contains(QStringLiteral("writer")))
                            list[i].stamp = Stamp{map.value(QStringLiteral("version")).toLongLong(),
                                                  map.value(QStringLiteral("writer")).toString()};
                        break;
                    }
                }
                continue;
            }
            QList<Intent>& list = intents[field];
            if (!list.isEmpty() && list.last().driver == computer.name && list.last().batch == batch)
                list.last().superseded = true;
            list.append(Intent{computer.name, batch, zqJSONString(map.value(QStringLiteral("value"))), {}, false});
        }
    }
}

// A key that several computers wrote ends with the value of the acknowledged write whose stamp
// wins, or with one of the writes that were never acknowledged (a kill may have cut the
// acknowledgement of a change that still reached the package). Two writes with one stamp (two
// computers that wrote as one client, or as the clients they went on as) leave either; a write
// whose stamp is not known, any value.
QSet<QString> valuesTheRulesKeep(const QList<Intent>& list, const QSet<QString>& acked)
{
    QSet<QString> values;
    std::optional<Stamp> best;
    QSet<QString> bestValues;
    for (const Intent& intent : list) {
        if (!acked.contains(intent.driver + u'|' + intent.batch)) {
            values.insert(intent.value);
            continue;
        }
        if (intent.superseded)
            continue;
        if (!intent.stamp || intent.stamp->version == 0) {
            for (const Intent& any : list)
                values.insert(any.value);
            return values;
        }
        if (intent.stamp->version < 0)
            continue; // taken over by a later write before it was acknowledged
        if (!best || intent.stamp->beats(*best)) {
            best = intent.stamp;
            bestValues = {intent.value};
        } else if (intent.stamp->ties(*best)) {
            bestValues.insert(intent.value);
        }
    }
    return values + bestValues;
}

} // namespace

QStringList checkAcknowledged(const QList<Computer>& computers, const QHash<QString, QString>& dump)
{
    QHash<QString, QList<Intent>> intents;
    QSet<QString> acked;
    readLogs(computers, intents, acked);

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
        if (writers.size() == 1) {
            for (qsizetype i = lastAcked; i < list.size(); ++i)
                allowed.insert(list[i].value);
        } else {
            allowed = valuesTheRulesKeep(list, acked);
        }
        if (!allowed.contains(actual))
            problems.append(it.key() + QStringLiteral(": final ") + actual + QStringLiteral(", last acknowledged ")
                            + list[lastAcked].value + QStringLiteral(" by ") + list[lastAcked].driver
                            + QStringLiteral(" (") + QString::number(writers.size()) + QStringLiteral(" writers, ")
                            + QStringList(allowed.cbegin(), allowed.cend()).join(QStringLiteral(" or "))
                            + QStringLiteral(" expected)"));
    }
    return problems;
}

int acknowledgedCount(const QList<Computer>& computers)
{
    QHash<QString, QList<Intent>> intents;
    QSet<QString> acked;
    int lines = 0;
    readLogs(computers, intents, acked, &lines);
    return lines;
}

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

namespace {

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
            const JsonResult<QVariant> record = parseJson(lines[i]);
            if (!record)
                continue;
            const QVariantMap map = record->toMap();
            if (map.value(QStringLiteral("_id")).toString() != uid
                || (!map.contains(name) && !(key == u"_exists" && map.contains(QStringLiteral("_deleted")))))
                continue;
            QVariant value = key == u"_exists" ? map.value(QStringLiteral("_deleted")) : map.value(name);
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
            if (const JsonResult<QVariant> status = parseJson(readAll(it.next())))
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

} // namespace

QStringList explainDifferences(const QStringList& lines, const QString& package, const QList<Computer>& computers)
{
    const QHash<QString, QString> names = clientNames(computers);
    QStringList out;
    for (const QString& line : lines) {
        const QString field = line.section(QStringLiteral(": "), 0, 0);
        out.append(line + QStringLiteral("\n    writes: ")
                   + describeWrites(keyWrites(package, field.section(u'|', 1, 1), field.section(u'|', 2)), names));
    }
    return out;
}

QString firstLines(const QStringList& lines, int count)
{
    return lines.mid(0, count).join(u'\n')
           + (lines.size() > count
                  ? QStringLiteral("\n... ") + QString::number(lines.size() - count) + QStringLiteral(" more")
                  : QString());
}

Outcome compareComputers(const QList<Computer>& computers, const QString& dumpFolder)
{
    Outcome outcome;
    QList<QHash<QString, QString>> dumps;
    for (const Computer& c : computers) {
        const QString output = dumpFolder + u'/' + c.name + QStringLiteral(".dump");
        if (!runDriver(c, {QStringLiteral("--dump")}, output)) {
            outcome.failure = QStringLiteral("dump of ") + c.name + QStringLiteral(" failed:\n") + tail(c.errLog);
            return outcome;
        }
        dumps.append(flattenDump(readAll(output)));
        if (dumps.last().isEmpty()) {
            outcome.failure = QStringLiteral("empty dump of ") + c.name;
            return outcome;
        }
    }
    outcome.dumped = true;
    for (qsizetype i = 1; i < dumps.size(); ++i) {
        QStringList lines =
            explainDifferences(differences(dumps.first(), dumps[i]), computers.first().package, computers);
        for (QString& line : lines)
            line.prepend(computers.first().name + u'/' + computers[i].name + u' ');
        outcome.differ += lines;
    }
    outcome.first = dumps.first();
    outcome.lost = checkAcknowledged(computers, dumps.first());
    outcome.acknowledged = acknowledgedCount(computers);
    return outcome;
}

} // namespace convergence
