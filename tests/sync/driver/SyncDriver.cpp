// One computer of a library for the convergence tests: opens a package with its own per-device
// data folder, makes random edits and acknowledges each once its transaction is in the package,
// or (--dump) reads everything and prints the library's records in canonical form.
//
//   sync_driver [--create] [--dump] [--name N] [--batch B] [--read-every R] [--assets BYTES] [--purge]
//               [--hold FLAG] <package> <data folder> <seed> <operations> <ack log>
//
// With --hold the driver stays open after its edits (it says so with the file "<ack log>.done")
// and ends in rounds that the file FLAG asks for, without the start that --dump is. Each time FLAG
// holds a new text: "settle N" reads everything, waits for its own writes to be in the package and
// answers with "<ack log>.settled" ({"round": N, "published": transactions written since the last
// round or since the edits, "clientChanged": whether it writes as another client now}); "print"
// prints the records as they are, without reading again, and ends.
//
// A package that a cloud folder is still delivering (transactions there, its identity not yet) is
// waited for, as long as --wait-ms allows.

#include "AckLog.h"
#include "DriverLibrary.h"
#include "DriverWorkload.h"
#include "RecordDump.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncDeviceId.h"

#include "model/SyncServices.h"

#include "support/MainLoop.h"

#include "foundation/Decimal.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

int usage(const QCommandLineParser& parser)
{
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
}

// Each computer has its own user defaults (its device id) and data folder: point the XDG folders
// at the given one before anything reads them.
void useDataFolder(const char* folder)
{
    const QByteArray base = QDir(QString::fromLocal8Bit(folder)).absolutePath().toLocal8Bit();
    qputenv("XDG_DATA_HOME", base + "/xdg-data");
    qputenv("XDG_CONFIG_HOME", base + "/xdg-config");
    qputenv("XDG_CACHE_HOME", base + "/xdg-cache");
}

// Prints the library's records as they are.
void printRecords(DriverLibrary& library)
{
    QByteArray text;
    library.moc().performAndWait([&] { text = recorddump::dumpLibrary(library.moc()); });
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads until everything is read and prints the library's records.
int dumpEverything(DriverLibrary& library)
{
    if (!library.readAll(50, 300000)) {
        std::fprintf(stderr, "sync_driver: the package could not be read completely\n");
        return 4;
    }
    printRecords(library);
    return 0;
}

// What FLAG says, trimmed; empty while it does not exist.
QString flagText(const QString& flag)
{
    QFile file(flag);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The held end: rounds of reading on request, each answered with what this computer wrote in it,
// until FLAG says "print". A read may make the computer write (a clone that finds it shares its
// client sends again, as a client of its own, what it sent as the shared one), so the test asks for
// rounds until no computer writes any more and only then for the records.
int settleAndPrint(DriverLibrary& library, const QString& flag, const QString& answer)
{
    SyncStatus before = library.engine().statusCopy();
    QString handled;
    for (;;) {
        QString text;
        if (!testsupport::pumpUntil(
                [&] {
                    text = flagText(flag);
                    return !text.isEmpty() && text != handled;
                },
                600000))
            return 4;
        handled = text;
        if (text == u"print") {
            printRecords(library);
            return 0;
        }
        bool ok = false;
        const int round = text.startsWith(u"settle ") ? text.mid(7).toInt(&ok) : 0;
        if (!ok) {
            std::fprintf(stderr, "sync_driver: unknown request %s\n", qPrintable(text));
            return 2;
        }
        if (!library.readAll(50, 300000) || !library.waitForWrites(300000)) {
            std::fprintf(stderr, "sync_driver: round %d did not end\n", round);
            return 4;
        }
        const SyncStatus after = library.engine().statusCopy();
        const bool clientChanged = after.localClientId != before.localClientId;
        const qint64 published = clientChanged ? after.localIndex : after.localIndex - before.localIndex;
        before = after;
        QSaveFile file(answer);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(jsonData(QVariantMap{{QStringLiteral("round"), round},
                                               {QStringLiteral("published"), published},
                                               {QStringLiteral("clientChanged"), clientChanged}}))
                   < 0
            || !file.commit()) {
            std::fprintf(stderr, "sync_driver: cannot write %s\n", qPrintable(answer));
            return 3;
        }
    }
}

// The engine's log lines of this run, down to `info`, appended to "<ack log>.log" with the time and
// the process: what a failed scenario's kept files need to tell which computer read what when.
void logTo(const QString& path)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::Append | QIODevice::Text))
        return;
    const QByteArray process = QByteArray::number(QCoreApplication::applicationPid());
    MuraLog::sharedObject().addHandler([file, process](const MuraLog::Entry& entry) {
        if (entry.level > MuraLog::Info)
            return;
        file->write(QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8() + ' ' + process
                    + ' ' + entry.message.toUtf8() + '\n');
        file->flush();
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The data folder is the second positional argument; find it before Qt is set up.
    {
        int positional = 0;
        for (int i = 1; i < argc; ++i) {
            const QByteArray arg(argv[i]);
            if (arg == "--name" || arg == "--batch" || arg == "--read-every" || arg == "--assets" || arg == "--wait-ms"
                || arg == "--hold") {
                ++i;
                continue;
            }
            if (arg.startsWith("--"))
                continue;
            if (++positional == 2)
                useDataFolder(argv[i]);
        }
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant"));
    // This program's start-up registration of the services it uses.
    ServiceSlot<SyncServices>::set(makeSyncServices());
    Decimal::registerMetaType();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("package"), QStringLiteral("library package folder"));
    parser.addPositionalArgument(QStringLiteral("data"), QStringLiteral("this computer's data folder"));
    parser.addPositionalArgument(QStringLiteral("seed"), QStringLiteral("random seed"));
    parser.addPositionalArgument(QStringLiteral("operations"), QStringLiteral("number of edits"));
    parser.addPositionalArgument(QStringLiteral("acklog"), QStringLiteral("acknowledgement log"));
    const QCommandLineOption create(QStringLiteral("create"), QStringLiteral("create the package and exit"));
    const QCommandLineOption dump(QStringLiteral("dump"), QStringLiteral("read everything, print the records"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("computer name in values"),
                                  QStringLiteral("name"), QStringLiteral("c"));
    const QCommandLineOption batch(QStringLiteral("batch"), QStringLiteral("largest batch"), QStringLiteral("n"),
                                   QStringLiteral("4"));
    const QCommandLineOption readEvery(QStringLiteral("read-every"), QStringLiteral("batches between reads"),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption assets(QStringLiteral("assets"), QStringLiteral("largest attached file"),
                                    QStringLiteral("bytes"), QStringLiteral("0"));
    const QCommandLineOption purge(QStringLiteral("purge"), QStringLiteral("delete trashed tags for good"));
    const QCommandLineOption waitMs(QStringLiteral("wait-ms"), QStringLiteral("longest wait for the package"),
                                    QStringLiteral("ms"), QStringLiteral("120000"));
    const QCommandLineOption hold(QStringLiteral("hold"), QStringLiteral("stay open after the edits until FLAG exists"),
                                  QStringLiteral("flag"));
    parser.addOptions({create, dump, name, batch, readEvery, assets, purge, waitMs, hold});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 5)
        return usage(parser);
    const QString packagePath = QDir(args[0]).absolutePath();
    const QString dataFolder = QDir(args[1]).absolutePath() + QStringLiteral("/papyrant/data");
    bool ok = false;
    const quint64 seed = args[2].toULongLong(&ok);
    const int operations = ok ? args[3].toInt(&ok) : 0;
    if (!ok)
        return usage(parser);
    QDir().mkpath(dataFolder);

    logTo(args[4] + QStringLiteral(".log"));

    QString error;
    if (parser.isSet(create)) {
        if (!DriverLibrary::createPackage(packagePath, &error)) {
            std::fprintf(stderr, "sync_driver: %s\n", qPrintable(error));
            return 3;
        }
        return 0;
    }

    DriverLibrary library(packagePath, dataFolder);
    if (!library.open(&error, parser.value(waitMs).toInt())) {
        std::fprintf(stderr, "sync_driver: open failed: %s\n", qPrintable(error));
        return 3;
    }

    if (parser.isSet(dump)) {
        const int result = dumpEverything(library);
        library.close();
        return result;
    }

    AckLog log(args[4]);
    if (!log.isOpen()) {
        std::fprintf(stderr, "sync_driver: cannot open %s\n", qPrintable(args[4]));
        return 3;
    }
    // The first read, as a library does when it opens.
    if (!library.readPass(300000)) {
        std::fprintf(stderr, "sync_driver: first read did not end\n");
        return 4;
    }
    DriverWorkload workload(library, log, parser.value(name), seed, args[4]);
    workload.attachFiles(parser.value(assets).toInt());
    workload.purgeTags(parser.isSet(purge));
    const bool done =
        workload.run(operations, std::max(1, parser.value(batch).toInt()), parser.value(readEvery).toInt());
    int result = done ? 0 : 4;
    if (done && parser.isSet(hold)) {
        QFile said(args[4] + QStringLiteral(".done"));
        (void)said.open(QIODevice::WriteOnly);
        said.close();
        result = settleAndPrint(library, parser.value(hold), args[4] + QStringLiteral(".settled"));
    }
    library.close();
    return result;
}
