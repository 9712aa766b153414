#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the tests that run computers of a library as driver processes (tests/sync/driver) share:
// the computers, their driver processes, and the checks that every computer holds the same
// records and every acknowledged change.
namespace convergence {

// One computer: its data folder, the package it opens, its acknowledgement log.
struct Computer
{
    QString name;
    QString package;
    QString data;
    QString ackLog;
    QString errLog;
};

// The driver program, given by the build.
QString driverPath();

// Where a run makes its folder: below the test's temporary folder, which goes with the test
// process, or, when PAPYRANT_SYNC_CONVERGENCE_KEEP names an absolute folder, below that one, so
// that the files of a run stay to be looked at. A template for QTemporaryDir.
QString runFolderTemplate();
// Whether the files of a run are to stay.
bool keepRunFolders();

inline constexpr int kProcessTimeoutMs = 600000;

// A driver process; its error output goes to a file so that a full pipe never blocks it.
class Driver
{
public:
    // `output` empty: the standard output is dropped.
    void start(const Computer& computer, quint64 seed, int operations, const QStringList& options = {},
               const QString& output = {});
    bool waitStarted() { return m_process.waitForStarted(30000); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits up to `ms` for the process to end on its own; true at once when it has ended.
    bool waitFinished(int ms) { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms); }
    // kill -9, and waits for its end.
    void kill();
    bool succeeded() const;
    int exitCode() const { return m_process.exitCode(); }

private:
    QProcess m_process;
};

QString tail(const QString& path, int bytes = 3000);
QByteArray readAll(const QString& path);
// Runs a driver to its end (creation, dump); the dump goes to `output`.
bool runDriver(const Computer& computer, const QStringList& options, const QString& output = {});
bool copyTree(const QString& from, const QString& to);

// A dump as a map of "entity|uid|key" to canonical value texts; key "_exists" is the record itself,
// "tag:<uid>" a document's tag.
QHash<QString, QString> flattenDump(const QByteArray& dump);

// Every acknowledged change survived: a created record exists; a key that only one computer wrote
// ends with its last acknowledged value, or with a value it wrote after that (a kill may have cut
// the acknowledgement of a change that still reached the package); a key that several computers
// wrote ends with the value of the acknowledged write that the sync rules keep (by the version and
// writer each acknowledgement names), or with a write that was never acknowledged. Gives the
// violations.
QStringList checkAcknowledged(const QList<Computer>& computers, const QHash<QString, QString>& dump);
// The number of acknowledged changes in the computers' logs.
int acknowledgedCount(const QList<Computer>& computers);

// The fields in which two dumps differ.
QStringList differences(const QHash<QString, QString>& a, const QHash<QString, QString>& b);

// For each line of `differences`, the line and every write of its key that the package holds.
QStringList explainDifferences(const QStringList& lines, const QString& package, const QList<Computer>& computers);

QString firstLines(const QStringList& lines, int count = 25);

// The outcome of dumping every computer and comparing.
struct Outcome
{
    bool dumped = false;
    QString failure;    // why a dump failed
    QStringList differ; // explained differences between the computers
    QStringList lost;   // acknowledged changes not there
    int acknowledged = 0;
    QHash<QString, QString> first; // the first computer's dump
};

// Every computer reads everything and prints its records (`dumpFolder` holds the outputs).
Outcome compareComputers(const QList<Computer>& computers, const QString& dumpFolder);

} // namespace convergence
