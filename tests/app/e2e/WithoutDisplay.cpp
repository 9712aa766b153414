// The program's command line where there is no display (over ssh, in a cron job): no DISPLAY, no
// WAYLAND_DISPLAY and no QT_QPA_PLATFORM. Help prints; a script command with no instance running
// opens the library without a window, answers and ends (an import's document is there for the next
// command); a start for a window says it needs a display; while an instance runs (on a platform of
// its own), help, the export and an item to open reach it, and a command that cannot reach it is
// refused the library it has open. Commands started at the same moment all answer. Every wait is
// the suite's limit.
//
// Usage: test_app_WithoutDisplay <papyrant program>
// Runs inside its own session bus (dbus-run-session).

#include "Driver.h"

#include "support/MainLoop.h"

#include "library/NewLibraryCreator.h"
#include "library/ServiceRegistration.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using e2e::check;
using e2e::failures;
using e2e::out;
using testsupport::pumpUntil;

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
    qint64 elapsedMs = 0;

    QJsonObject answer() const { return QJsonDocument::fromJson(output).object(); }
    QString describe() const
    {
        return QStringLiteral(" (%1exit %2 after %3 ms; %4)")
            .arg(finished ? QString() : QStringLiteral("killed, not ended; "))
            .arg(exitCode)
            .arg(elapsedMs)
            .arg(QString::fromUtf8((errors.isEmpty() ? output : errors).right(400)).trimmed());
    }
};

QString program;
QProcessEnvironment environment;

// Starts of the program at once; each must have ended within `limitMs`.
QList<Run> papyrants(const QList<QStringList>& starts, int limitMs = testsupport::kWaitLimitMs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    for (const QStringList& arguments : starts) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(environment);
        processes.back()->start(program, arguments);
    }
    QList<Run> runs;
    for (const auto& process : processes) {
        Run run;
        run.finished = process->waitForFinished(std::max<qint64>(1, limitMs - clock.elapsed()));
        run.elapsedMs = clock.elapsed();
        if (!run.finished) {
            process->kill();
            process->waitForFinished();
        }
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.output = process->readAllStandardOutput();
        run.errors = process->readAllStandardError();
        runs << run;
    }
    return runs;
}

// One start of the program; it must have ended within `limitMs`.
Run papyrant(const QStringList& arguments, int limitMs = testsupport::kWaitLimitMs)
{
    return papyrants({arguments}, limitMs).first();
}

QStringList exportedTitles(const Run& run)
{
    QStringList titles;
    for (const QJsonValue& item : run.answer().value(QStringLiteral("items")).toArray())
        titles << item.toObject().value(QStringLiteral("id")).toString();
    return titles;
}

bool instanceRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("de.quenby.Papyrant"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <papyrant>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QString h = home.path();
    e2e::useHome(h);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant"));
    program = QString::fromLocal8Bit(argv[1]);

    environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));

    // 1. Help needs no display.
    Run run = papyrant({QStringLiteral("--help")});
    check(run.finished && run.exitCode == 0 && run.output.contains("--export"),
          QStringLiteral("--help prints the options") + run.describe());

    // 2. A command with no library known says so and ends.
    run = papyrant({QStringLiteral("--export")});
    check(run.finished && run.exitCode == 1 && run.output.isEmpty() && run.errors.contains("--library"),
          QStringLiteral("--export without a library says there is none") + run.describe());

    // 3. With a library: the export answers without a window and the process ends.
    registerServices();
    const QString package = h + QStringLiteral("/Belege.papyrant");
    check(NewLibraryCreator::createNewLibrary(package, StateCreate::makeDefault()).ok(),
          QStringLiteral("a library package"));
    run = papyrant({QStringLiteral("--library"), package, QStringLiteral("--export")});
    check(run.finished && run.exitCode == 0 && run.answer().value(QStringLiteral("items")).isArray()
              && exportedTitles(run).isEmpty(),
          QStringLiteral("--export with no instance answers and ends") + run.describe());

    // 3a. Commands started at the same moment: one becomes the instance, the others hand over to
    // it, or wait for it to go and start again; every one answers.
    {
        const QStringList exportTags{QStringLiteral("--library"), package, QStringLiteral("--export"),
                                     QStringLiteral("TagSchema")};
        QStringList failed;
        for (int round = 1; round <= 10; ++round) {
            const QList<Run> runs = papyrants(QList<QStringList>(5, exportTags));
            for (int i = 0; i < runs.size(); ++i)
                if (!runs[i].finished || runs[i].exitCode != 0
                    || !runs[i].answer().value(QStringLiteral("items")).isArray())
                    failed << QStringLiteral("round %1, start %2%3").arg(round).arg(i + 1).arg(runs[i].describe());
        }
        check(failed.isEmpty(),
              QStringLiteral("five commands at once, ten times, all answer")
                  + (failed.isEmpty() ? QString() : QStringLiteral(":\n  ") + failed.join(QStringLiteral("\n  "))));
    }

    // 3b. A library of the previous generation is not migrated without a window: the command says
    // why and ends instead of waiting for an answer to a question nobody sees.
    const QString old = h + QStringLiteral("/Alt.papyrant");
    QDir().mkpath(old);
    {
        QFile store(old + QStringLiteral("/Database.sqlite"));
        check(store.open(QIODevice::WriteOnly) && store.write("SQLite format 3") > 0,
              QStringLiteral("a previous-generation package"));
    }
    run = papyrant({QStringLiteral("--library"), old, QStringLiteral("--export")});
    check(run.finished && run.exitCode == 1 && run.output.isEmpty() && run.errors.contains("migrated"),
          QStringLiteral("--export on a previous-generation library fails with its reason") + run.describe());

    // 4. An import with no instance answers with the document it made, which the next command finds
    // in the library opened last.
    const QString invoice = h + QStringLiteral("/Rechnung.pdf");
    check(
        QFile::copy(QStringLiteral(PAPYRANT_PDF_SAMPLES "/corpus/XML-Rechnung/FX/EN16931_2_Teilrechnung.pdf"), invoice),
        QStringLiteral("invoice PDF written"));
    run = papyrant({QStringLiteral("--import"), invoice, QStringLiteral("--type"), QStringLiteral("path")});
    const QJsonArray made = run.answer().value(QStringLiteral("imported")).toArray();
    check(run.finished && run.exitCode == 0 && made.size() == 1,
          QStringLiteral("--import with no instance answers with the document made") + run.describe());
    run = papyrant({QStringLiteral("--export")});
    check(run.finished && run.exitCode == 0 && !made.isEmpty()
              && exportedTitles(run) == QStringList{made.first().toString()},
          QStringLiteral("the next --export finds the imported document") + run.describe());

    // 5. A start for a window says it needs a display instead of aborting.
    run = papyrant({});
    check(run.finished && run.exitCode == 1 && run.errors.contains("DISPLAY"),
          QStringLiteral("a window start without a display says so") + run.describe());

    // 6. An instance runs on a platform of its own: help, the export and an item to open reach it
    // from starts without a display.
    QProcess instance;
    QProcessEnvironment instanceEnvironment = environment;
    instanceEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    instance.setProcessEnvironment(instanceEnvironment);
    instance.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    instance.start(program, {QStringLiteral("--library"), package});
    check(pumpUntil(instanceRuns), QStringLiteral("the instance is on the session bus"));
    run = papyrant({QStringLiteral("--help")});
    check(run.finished && run.exitCode == 0 && run.output.contains("--export"),
          QStringLiteral("--help while an instance runs") + run.describe());
    run = papyrant({QStringLiteral("--export")});
    check(run.finished && run.exitCode == 0 && exportedTitles(run).size() == 1,
          QStringLiteral("--export is answered by the running instance") + run.describe());
    run = papyrant({QStringLiteral("papyrant://nothing")});
    check(run.finished && run.exitCode == 0,
          QStringLiteral("an item to open goes to the running instance") + run.describe());

    // 7. A command that cannot reach the instance (started outside its session bus) would open the
    // library itself, on the instance's database and as its client: it is refused with the reason,
    // and the instance goes on undisturbed.
    const QProcessEnvironment onItsBus = environment;
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + h + QStringLiteral("/no-bus"));
    run = papyrant({QStringLiteral("--library"), package, QStringLiteral("--export")});
    environment = onItsBus;
    check(run.finished && run.exitCode == 1 && run.errors.contains("already open in another Papyrant process"),
          QStringLiteral("a command outside the instance's bus is refused the open library") + run.describe());
    run = papyrant({QStringLiteral("--export")});
    check(run.finished && run.exitCode == 0 && exportedTitles(run).size() == 1,
          QStringLiteral("the instance still answers after the refused opening") + run.describe());

    instance.terminate();
    check(instance.waitForFinished(testsupport::kWaitLimitMs) && instance.exitCode() == 0,
          QStringLiteral("the instance ends cleanly (exit %1)").arg(instance.exitCode()));

    if (failures)
        out << failures << " checks failed" << Qt::endl;
    return failures ? 1 : 0;
}
