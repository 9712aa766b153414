// The program as a user meets it, under a real X server (Xvfb) with its own session bus: the first
// start shows the first-launch window (and the program has started itself again with the
// recognition's thread limit); a library is created; a second start hands an invoice PDF to the
// running instance, as the file manager would; the export command over D-Bus answers with that
// document and the date and amount the import read from it. Screenshots of the first-launch window
// and the main window go into the given folder. Started again on its Inbox (the selection the
// program keeps), the window lists the imported document there, and a search typed on the keyboard
// for its contact finds it. Then the start-up time with a library of 250 documents is measured and
// printed.
//
// Given the share program as well, it then sends two invoices and a web page (served by the test)
// with a typed note to the running program.
//
// Usage: test_app_EndToEnd <papyrant program> <screenshot folder> [<share program>]

#include "Driver.h"

#include "support/MainLoop.h"

#include "library/NewLibraryCreator.h"
#include "library/QYTabrinoLibrary.h"
#include "library/ServiceRegistration.h"

#include "model/DocumentSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

// The desktop's settings portal as far as the program asks it: light or dark.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0; // 1 prefers dark

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QString());
    }
};

namespace {

using e2e::check;
using e2e::failures;
using e2e::out;
using testsupport::pumpFor;
using testsupport::pumpUntil;
constexpr int kLimitMs = testsupport::kWaitLimitMs;

// One running instance of the program, its log read as it comes.
class Program
{
public:
    Program(const QString& path, const QProcessEnvironment& environment) : m_path(path)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_log += m_process.readAll(); });
    }

    void start(const QStringList& arguments)
    {
        m_clock.start();
        m_process.start(m_path, arguments);
    }
    // On a failure, says what the program did meanwhile.
    bool waitForLog(const QByteArray& text, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        const bool found =
            pumpUntil([&] { return m_log.contains(text) || m_process.state() == QProcess::NotRunning; }, timeoutMs)
            && m_log.contains(text);
        if (!found)
            out << "no \"" << QString::fromUtf8(text) << "\" after " << waited.elapsed() << " ms; the program "
                << (m_process.state() == QProcess::NotRunning
                        ? QStringLiteral("ended with exit code %1").arg(m_process.exitCode())
                        : QStringLiteral("runs"))
                << ", last output:\n"
                << QString::fromUtf8(m_log.right(4000)) << Qt::endl;
        return found;
    }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // The environment the running program image started with.
    QByteArrayList environment() const
    {
        QFile file(QStringLiteral("/proc/%1/environ").arg(m_process.processId()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\0') : QByteArrayList();
    }
    bool quit()
    {
        m_process.terminate();
        const bool clean = pumpUntil([&] { return m_process.state() == QProcess::NotRunning; }, kLimitMs)
                           && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        // What the program said last tells why it did not end cleanly.
        if (!clean)
            out << "exit code " << m_process.exitCode() << ", last output:\n"
                << QString::fromUtf8(m_log.right(16000)) << Qt::endl;
        return clean;
    }
    QByteArray log() const { return m_log; }

private:
    QString m_path;
    QProcess m_process;
    QByteArray m_log;
    QElapsedTimer m_clock;
};

// The X server's keyboard and pointer, driven as a user would (the XTest extension). The two
// libraries are loaded by name, so that the driver needs no headers of them.
class Keyboard
{
public:
    Keyboard()
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!m_x11 || !m_xtst)
            return;
        m_open = reinterpret_cast<OpenDisplay>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseDisplay>(dlsym(m_x11, "XCloseDisplay"));
        m_keycode = reinterpret_cast<KeysymToKeycode>(dlsym(m_x11, "XKeysymToKeycode"));
        m_flush = reinterpret_cast<Flush>(dlsym(m_x11, "XFlush"));
        m_key = reinterpret_cast<FakeKey>(dlsym(m_xtst, "XTestFakeKeyEvent"));
        m_motion = reinterpret_cast<FakeMotion>(dlsym(m_xtst, "XTestFakeMotionEvent"));
        m_root = reinterpret_cast<DefaultRoot>(dlsym(m_x11, "XDefaultRootWindow"));
        m_query = reinterpret_cast<QueryTree>(dlsym(m_x11, "XQueryTree"));
        m_fetchName = reinterpret_cast<FetchName>(dlsym(m_x11, "XFetchName"));
        m_free = reinterpret_cast<Free>(dlsym(m_x11, "XFree"));
        m_setFocus = reinterpret_cast<SetInputFocus>(dlsym(m_x11, "XSetInputFocus"));
        if (m_open && m_close && m_keycode && m_flush && m_key && m_motion && m_root && m_query && m_fetchName && m_free
            && m_setFocus)
            m_display = m_open(nullptr);
    }
    ~Keyboard()
    {
        if (m_display)
            m_close(m_display);
        if (m_xtst)
            dlclose(m_xtst);
        if (m_x11)
            dlclose(m_x11);
    }
    bool isReady() const { return m_display; }

    // Gives the keyboard to the top-level window of that title, as a window manager would on a
    // click (there is none on this server); false when there is no such window.
    bool focusWindow(const QString& title)
    {
        unsigned long rootReturn = 0, parent = 0;
        unsigned long* children = nullptr;
        unsigned int count = 0;
        if (!m_query(m_display, m_root(m_display), &rootReturn, &parent, &children, &count))
            return false;
        // The last window of that title: a program may have an unmapped one of the same name made
        // before its visible window, which cannot take the focus.
        unsigned long found = 0;
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (m_fetchName(m_display, children[i], &name) && name) {
                if (QString::fromUtf8(name) == title)
                    found = children[i];
                m_free(name);
            }
        }
        if (children)
            m_free(children);
        if (found) {
            m_setFocus(m_display, found, 2 /* RevertToParent */, 0 /* CurrentTime */);
            m_flush(m_display);
        }
        return found;
    }

    void pointAt(int x, int y)
    {
        m_motion(m_display, -1, x, y, 0);
        m_flush(m_display);
    }
    // Keys held together, released in reverse order.
    void chord(const QList<unsigned long>& keysyms)
    {
        for (unsigned long keysym : keysyms)
            m_key(m_display, m_keycode(m_display, keysym), 1, 0);
        for (auto it = keysyms.crbegin(); it != keysyms.crend(); ++it)
            m_key(m_display, m_keycode(m_display, *it), 0, 0);
        m_flush(m_display);
        pumpFor(60);
    }
    // Lower-case letters, digits and spaces (their keysyms are their Latin-1 codes).
    void type(const QString& text)
    {
        for (const QChar c : text)
            chord({c.unicode()});
    }

    static constexpr unsigned long kControl = 0xffe3; // Control_L
    static constexpr unsigned long kAlt = 0xffe9;     // Alt_L
    static constexpr unsigned long kBackSpace = 0xff08;

private:
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using Flush = int (*)(void*);
    using FakeKey = int (*)(void*, unsigned int, int, unsigned long);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using DefaultRoot = unsigned long (*)(void*);
    using QueryTree = int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned int*);
    using FetchName = int (*)(void*, unsigned long, char**);
    using Free = int (*)(void*);
    using SetInputFocus = int (*)(void*, unsigned long, int, unsigned long);

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    void* m_display = nullptr;
    OpenDisplay m_open = nullptr;
    CloseDisplay m_close = nullptr;
    KeysymToKeycode m_keycode = nullptr;
    Flush m_flush = nullptr;
    FakeKey m_key = nullptr;
    FakeMotion m_motion = nullptr;
    DefaultRoot m_root = nullptr;
    QueryTree m_query = nullptr;
    FetchName m_fetchName = nullptr;
    Free m_free = nullptr;
    SetInputFocus m_setFocus = nullptr;
};

// A word of a title that the keyboard can type: the longest run of plain letters, in lower case.
QString typableWord(const QString& title)
{
    QString best;
    for (const QString& word : title.split(QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts))
        if (word.size() > best.size())
            best = word;
    return best.toLower();
}

// A start of the program run to its end (or killed at the limit), and what it said.
struct Ended
{
    bool finished = false;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray output;
    QByteArray errors;

    bool ok() const { return finished && exitCode == 0; }
    QString describe() const
    {
        if (ok() && errors.isEmpty())
            return {};
        return QStringLiteral(" (%1exit %2 after %3 ms; output: %4; errors: %5)")
            .arg(finished ? QString() : QStringLiteral("killed, not ended; "))
            .arg(exitCode)
            .arg(elapsedMs)
            .arg(QString::fromUtf8(output.left(300)).trimmed(), QString::fromUtf8(errors.right(1500)).trimmed());
    }
};

Ended runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Ended ended;
    ended.finished = process.waitForFinished(kLimitMs);
    ended.elapsedMs = clock.elapsed();
    if (!ended.finished) {
        process.kill();
        process.waitForFinished();
    }
    ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ended.output = process.readAllStandardOutput();
    ended.errors = process.readAllStandardError();
    return ended;
}

QDBusMessage busCall(const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("de.quenby.Papyrant"),
                                                          QStringLiteral("/de/quenby/Papyrant"), interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kLimitMs);
}

void screenshot(const QString& folder, const QString& name)
{
    pumpFor(700); // the window is mapped and painted
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString path = QDir(folder).filePath(name);
    check(!shot.isNull() && shot.save(path), QStringLiteral("screenshot ") + path);
}

QByteArray pdf(const QByteArray& marker)
{
    return QByteArray("%PDF-1.4\n% ") + marker + QByteArray("\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n");
}

// A library of `count` documents, made with the library layer directly (as another computer of the
// user would have made it).
// The library of a package once its first read is done; nullptr when it does not open.
std::shared_ptr<QYTabrinoLibrary> openLibrary(const QString& package)
{
    auto library = QYTabrinoLibrary::create();
    if (!library->read(package))
        return nullptr;
    int syncs = 0;
    const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                      [&](const Notification&) { ++syncs; });
    pumpUntil([&] { return syncs > 0; }, kLimitMs);
    NotificationCenter::defaultCenter().removeObserver(token);
    return library;
}

bool makeLibrary(const QString& package, int count)
{
    StateCreate state = StateCreate::makeDefault();
    if (!NewLibraryCreator::createNewLibrary(package, state))
        return false;
    auto library = openLibrary(package);
    if (!library)
        return false;
    ManagedObjectContext* moc = library->moc().get();
    for (int i = 0; i < count; ++i) {
        DocumentSchema* document = DocumentSchema::zqMakeDocumentSchema(moc);
        document->setValue(QStringLiteral("title"), QStringLiteral("Beleg %1").arg(i + 1, 3, 10, QLatin1Char('0')));
        document->setValue(QStringLiteral("busy"), false);
        if (!document->zqAssetSetSyncWithData(pdf(QByteArray::number(i)), QStringLiteral("beleg.pdf"),
                                              QStringLiteral("application/pdf")))
            return false;
    }
    moc->zqSaveAndHandleError();
    library->close();
    return true;
}

// Gives a document of the library a contact, with the library layer directly (as another computer
// of the user would); says why when it cannot.
QString assignContact(const QString& package, const QString& uid, const QString& contact)
{
    auto library = openLibrary(package);
    if (!library)
        return QStringLiteral("the library does not open");
    DocumentSchema* document = BaseSchema::zqGetRecord<DocumentSchema>(library->moc().get(), uid);
    if (document)
        document->zqAssignContactWithTitle(contact);
    const bool saved = document && library->moc()->zqSaveAndHandleError();
    library->close();
    return !document ? QStringLiteral("no document \"%1\"").arg(uid)
           : saved   ? QString()
                     : QStringLiteral("the change was not saved");
}

// A web page of the test, served on 127.0.0.1 to whoever asks.
class PageServer
{
public:
    PageServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    ++requests;
                    const QByteArray body =
                        "<html><head><meta charset=\"utf-8\"><title>Quittung Tankstelle Nord</title>"
                        "</head><body><h1>Quittung</h1><p>Tankstelle Nord, Summe 42,00 EUR</p>"
                        "<p>"
                        + request.left(request.indexOf(' ', 4)).mid(4) + "</p></body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int requests = 0;

private:
    QTcpServer m_server;
};

// The imported documents of the running instance whose notes are `note`, as the export command
// answers; waits until there are `count` of them.
QJsonArray documentsWithNote(const QString& note, int count)
{
    QJsonArray found;
    pumpUntil(
        [&] {
            const QDBusMessage answer =
                busCall(QStringLiteral("de.quenby.Papyrant.Scripting"), QStringLiteral("Export"),
                        {QStringLiteral("DocumentSchema"), QVariantMap()});
            if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty())
                return false;
            found = QJsonArray();
            const QJsonArray items = QJsonDocument::fromJson(answer.arguments().first().toString().toUtf8())
                                         .object()
                                         .value(QStringLiteral("items"))
                                         .toArray();
            for (const QJsonValue& item : items)
                if (item.toObject().value(QStringLiteral("notes")).toString() == note)
                    found.append(item);
            return found.size() >= count;
        },
        kLimitMs);
    return found;
}

// The share program sends two invoices and a web page to the running Papyrant with a typed note;
// all three become documents with that note. The desktop entry is there as installed, for the
// share program's look-up of the application.
void sendWithTheShareProgram(const QString& program, const QString& share, const QProcessEnvironment& environment,
                             const QString& home, const QString& shots, Program& running)
{
    const QString applications = home + QStringLiteral("/.local/share/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/de.quenby.Papyrant.desktop"));
    entry.open(QIODevice::WriteOnly);
    entry.write("[Desktop Entry]\nType=Application\nName=Papyrant\nExec=" + program.toUtf8() + " %U\n");
    entry.close();
    PageServer pages;
    const QStringList samples{QStringLiteral("EN16931_Gutschrift.pdf"), QStringLiteral("EN16931_OEPNV.pdf"),
                              QStringLiteral("EN16931_Reisekostenabrechnung.pdf"),
                              QStringLiteral("EN16931_Betriebskostenabrechnung.pdf")};
    Keyboard keyboard;
    const auto send = [&](const QStringList& arguments, const QString& note) {
        QProcess sender;
        sender.setProcessEnvironment(environment);
        sender.setProcessChannelMode(QProcess::MergedChannels);
        sender.start(share, arguments);
        const bool shown = pumpUntil([&] { return keyboard.focusWindow(QStringLiteral("Papyrant")); }, kLimitMs);
        check(shown, QStringLiteral("the share program shows its window"));
        // Once it is mapped, the window itself takes the keyboard (its shortcuts need that).
        pumpFor(1500);
        keyboard.focusWindow(QStringLiteral("Papyrant"));
        pumpFor(300);
        keyboard.type(note);
        screenshot(shots, QStringLiteral("share-compose-window-") + QString(note).replace(u' ', u'-')
                              + QStringLiteral(".png"));
        keyboard.chord({Keyboard::kAlt, 's'});
        const bool ended = pumpUntil([&] { return sender.state() == QProcess::NotRunning; }, kLimitMs);
        if (!ended) {
            // What the share program did, and what it shows.
            screenshot(shots, QStringLiteral("share-not-ended.png"));
            QFile log(home
                      + QStringLiteral("/.local/state/papyrant/papyrant-share/Logs/"
                                       "de_quenby_Papyrant_ShareExtension.log"));
            if (log.open(QIODevice::ReadOnly))
                out << "share program's log:\n" << QString::fromUtf8(log.readAll()) << Qt::endl;
            out << "Papyrant's last output:\n" << QString::fromUtf8(running.log().right(4000)) << Qt::endl;
        }
        check(ended && sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 0,
              QStringLiteral("Send hands the package over and ends the share program: ")
                  + QString::fromUtf8(sender.readAll().right(2000)));
    };
    const auto copySample = [&](int i) {
        const QString path = home + QStringLiteral("/Geteilt %1.pdf").arg(i);
        QFile::copy(QStringLiteral(PAPYRANT_PDF_SAMPLES "/corpus/XML-Rechnung/FX/") + samples[i], path);
        return path;
    };

    // To the running instance.
    send({copySample(0), copySample(1), pages.url(QStringLiteral("/bon/1"))}, QStringLiteral("quartal drei"));
    const QJsonArray first = documentsWithNote(QStringLiteral("quartal drei"), 3);
    QStringList titles;
    for (const QJsonValue& item : first)
        titles << item.toObject().value(QStringLiteral("title")).toString();
    out << "shared documents: " << titles.join(QStringLiteral(" | ")) << Qt::endl;
    check(pumpUntil([&] { return pages.requests > 0; }, kLimitMs), QStringLiteral("the page was fetched"));
    check(first.size() == 3,
          QStringLiteral("the running Papyrant imports both files and the page with the note (%1)").arg(first.size()));
    pumpFor(500);
    screenshot(shots, QStringLiteral("main-window-shared.png"));
    check(running.quit(), QStringLiteral("the program ends cleanly"));

    // With no Papyrant running, the share program starts it, and it imports into its default
    // library (the one just shown).
    send({copySample(2), copySample(3)}, QStringLiteral("ohne programm"));
    const QJsonArray second = documentsWithNote(QStringLiteral("ohne programm"), 2);
    check(second.size() == 2,
          QStringLiteral("the Papyrant the share program started imports both files with the note (%1)")
              .arg(second.size()));
    busCall(QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"),
            {QStringLiteral("quit"), QVariantList(), QVariantMap()});
    check(pumpUntil(
              [] {
                  return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                      QStringLiteral("de.quenby.Papyrant"));
              },
              kLimitMs),
          QStringLiteral("the Papyrant the share program started ends when asked"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <papyrant> <screenshot folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // The driver and the program share a home of their own.
    const QString h = home.path();
    e2e::useHome(h);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    // The program's own settings folder, so that the library layer here reads what it reads.
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant"));
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString shots = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(shots);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    environment.insert(QStringLiteral("PAPYRANT_LOG_LEVEL"), QStringLiteral("info"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));

    FakePortal portal;
    QDBusConnection::sessionBus().registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                                 QDBusConnection::ExportAllSlots);
    QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.portal.Desktop"));

    // 0. The first-launch window in dark colours at twice the scale.
    {
        portal.scheme = 1;
        QProcessEnvironment scaled = environment;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        Program papyrant(program, scaled);
        papyrant.start({});
        check(papyrant.waitForLog("#app dark colours", kLimitMs),
              QStringLiteral("a desktop that prefers dark gets dark colours"));
        check(papyrant.waitForLog("#app first-launch window shown", kLimitMs),
              QStringLiteral("first-launch window at 2x"));
        screenshot(shots, QStringLiteral("first-launch-window-dark-2x.png"));
        check(papyrant.quit(), QStringLiteral("the program ends cleanly"));
        portal.scheme = 0;
    }

    // 1. First start: no library yet.
    {
        Program papyrant(program, environment);
        papyrant.start({});
        check(papyrant.waitForLog("#app first-launch window shown", kLimitMs),
              QStringLiteral("first start shows the first-launch window"));
        check(papyrant.environment().contains("OMP_THREAD_LIMIT=1"),
              QStringLiteral("the program started itself again with OMP_THREAD_LIMIT=1"));
        screenshot(shots, QStringLiteral("first-launch-window.png"));

        // 2. The user creates a library (the first-launch window's action, with a place given).
        const QString package = h + QStringLiteral("/Belege.papyrant");
        QDBusMessage reply = busCall(
            QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"),
            {QStringLiteral("new-library"), QVariantList{QVariant::fromValue(QDBusVariant(package))}, QVariantMap()});
        check(reply.type() != QDBusMessage::ErrorMessage,
              QStringLiteral("new-library action accepted ") + reply.errorMessage());
        check(papyrant.waitForLog("#app main window shown with 0 documents", kLimitMs),
              QStringLiteral("the new library's window is shown"));
        check(QFile::exists(package + QStringLiteral("/info.json")), QStringLiteral("the library package exists"));

        // 3. A second start hands an invoice to the running instance and ends.
        const QString document = h + QStringLiteral("/Rechnung-4711.pdf");
        check(QFile::copy(QStringLiteral(PAPYRANT_PDF_SAMPLES "/corpus/XML-Rechnung/FX/EN16931_2_Teilrechnung.pdf"),
                          document),
              QStringLiteral("invoice PDF written"));
        const Ended second = runToEnd(program, {document}, environment);
        check(second.ok(), QStringLiteral("the second start hands over and ends") + second.describe());

        // A start by another user never reaches this user's instance (checked where the test may
        // change its user).
        if (::geteuid() == 0 && QFile::exists(QStringLiteral("/usr/bin/setpriv"))) {
            QProcess stranger;
            QProcessEnvironment strangers = environment;
            strangers.insert(QStringLiteral("QT_QPA_PLATFORM"),
                             QStringLiteral("offscreen")); // the display is not theirs
            stranger.setProcessEnvironment(strangers);
            stranger.setProcessChannelMode(QProcess::MergedChannels);
            stranger.start(QStringLiteral("/usr/bin/setpriv"),
                           {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program, h + QStringLiteral("/Rechnung-fremd.pdf")});
            // The session bus refuses them; they run on their own, which is ended here.
            if (!stranger.waitForFinished(5000)) {
                stranger.kill();
                stranger.waitForFinished();
            }
            const QByteArray said = stranger.readAll();
            pumpFor(1000);
            check(said.contains("No session bus") && !papyrant.log().contains("Rechnung-fremd"),
                  QStringLiteral("a start by another user does not reach the instance"));
        }

        // 4. The export command over D-Bus answers with that document, once the import has read
        // its values.
        QJsonArray items;
        const auto gross = [](const QJsonArray& found) {
            return found.first()
                .toObject()
                .value(QStringLiteral("amountsOriginal"))
                .toObject()
                .value(QStringLiteral("gross"));
        };
        QString lastAnswer;
        QElapsedTimer exportWait;
        exportWait.start();
        pumpUntil(
            [&] {
                const QDBusMessage answer =
                    busCall(QStringLiteral("de.quenby.Papyrant.Scripting"), QStringLiteral("Export"),
                            {QStringLiteral("DocumentSchema"), QVariantMap()});
                lastAnswer = answer.type() == QDBusMessage::ErrorMessage
                                 ? answer.errorName() + u' ' + answer.errorMessage()
                             : answer.arguments().isEmpty() ? QStringLiteral("no text")
                                                            : answer.arguments().first().toString().left(600);
                if (answer.type() == QDBusMessage::ErrorMessage || answer.arguments().isEmpty())
                    return false;
                items = QJsonDocument::fromJson(answer.arguments().first().toString().toUtf8())
                            .object()
                            .value(QStringLiteral("items"))
                            .toArray();
                return !items.isEmpty() && !gross(items).toString().isEmpty();
            },
            kLimitMs);
        check(items.size() == 1, QStringLiteral("Export answers with the imported document")
                                     + (items.size() == 1 ? QString()
                                                          : QStringLiteral(" (after %1 ms the last answer was: %2)")
                                                                .arg(exportWait.elapsed())
                                                                .arg(lastAnswer)));
        if (!items.isEmpty()) {
            const QJsonObject imported = items.first().toObject();
            check(gross(items).toString() == QStringLiteral("23.54"),
                  QStringLiteral("the import read the gross amount: ") + gross(items).toString());
            check(imported.value(QStringLiteral("date")).toString().startsWith(QStringLiteral("2018-06-13")),
                  QStringLiteral("the import read the date: ") + imported.value(QStringLiteral("date")).toString());
            check(!imported.value(QStringLiteral("text")).toString().isEmpty(),
                  QStringLiteral("the import stored the document's text"));
        }
        const QDBusMessage refused = busCall(QStringLiteral("de.quenby.Papyrant.Scripting"), QStringLiteral("Export"),
                                             {QStringLiteral("SettingsSchema"), QVariantMap()});
        check(refused.type() == QDBusMessage::ErrorMessage,
              QStringLiteral("Export refuses an entity that is not exported"));
        // The same command from the command line of a second start, answered on its standard output.
        const Ended command =
            runToEnd(program, {QStringLiteral("--export"), QStringLiteral("DocumentSchema")}, environment);
        check(command.ok()
                  && QJsonDocument::fromJson(command.output).object().value(QStringLiteral("items")).toArray().size()
                         == 1,
              QStringLiteral("papyrant --export prints the document") + command.describe());
        pumpFor(500);
        screenshot(shots, QStringLiteral("main-window.png"));

        const QString uid =
            items.isEmpty() ? QString() : items.first().toObject().value(QStringLiteral("id")).toString();
        // The import selected its document in the recent imports; the detail shows its file once the
        // import has stored it.
        check(!uid.isEmpty() && papyrant.waitForLog("#app the detail shows the file of " + uid.toUtf8(), kLimitMs),
              QStringLiteral("the detail shows the imported document's file"));
        check(papyrant.quit(), QStringLiteral("the program ends cleanly"));

        // The first document of a library has no contact to be matched with; the user gives it one
        // on another computer, whose change arrives with the library.
        registerServices();
        const QString contact = QStringLiteral("Lieferant Kraxi");
        const QString notAssigned = assignContact(package, uid, contact);
        check(notAssigned.isEmpty(), QStringLiteral("another computer gives the document a contact ") + notAssigned);
        const QString word = typableWord(contact);

        // 5. Started again, the program shows the node the user was on: here the Inbox, where the
        // imported (unconfirmed) document is listed. A search for its contact, typed into the search
        // field, finds it; two more letters find nothing.
        {
            QSettings defaults(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                   + QStringLiteral("/UserDefaults.ini"),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("QYOutlineSelection"), QStringLiteral("filter/inbox"));
        }
        Program again(program, environment);
        again.start({QStringLiteral("--library"), package});
        check(again.waitForLog("#win list filter/inbox shows 1 documents", kLimitMs),
              QStringLiteral("the Inbox lists the imported document"));
        Keyboard keyboard;
        check(keyboard.isReady(), QStringLiteral("the keyboard of the X server can be driven"));
        if (keyboard.isReady() && !word.isEmpty()) {
            check(keyboard.focusWindow(QStringLiteral("Belege")),
                  QStringLiteral("the library window takes the keyboard"));
            pumpFor(300);
            keyboard.chord({Keyboard::kControl, 'f'});
            keyboard.type(word);
            check(again.waitForLog("#win list filter/inbox with search shows 1 documents", kLimitMs),
                  QStringLiteral("a search for \"") + word + QStringLiteral("\" finds the document"));
            keyboard.type(QStringLiteral("qq"));
            check(again.waitForLog("#win list filter/inbox with search shows 0 documents", kLimitMs),
                  QStringLiteral("a search for \"") + word + QStringLiteral("qq\" finds nothing"));
            screenshot(shots, QStringLiteral("main-window-search.png"));
        }
        check(again.quit(), QStringLiteral("the program ends cleanly"));
    }

    // 6. Start-up time with a library of 250 documents.
    {
        const QString package = h + QStringLiteral("/Archiv.papyrant");
        check(makeLibrary(package, 250), QStringLiteral("a library of 250 documents"));
        // A thread limit the user set stays as it is.
        QProcessEnvironment limited = environment;
        limited.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("2"));
        Program papyrant(program, limited);
        papyrant.start({QStringLiteral("--library"), package});
        const bool shown = papyrant.waitForLog("#app main window shown with 250 documents", kLimitMs);
        const qint64 ms = papyrant.elapsedMs();
        check(shown, QStringLiteral("the library of 250 documents is shown"));
        check(papyrant.environment().contains("OMP_THREAD_LIMIT=2"),
              QStringLiteral("the program keeps the thread limit it was given"));
        out << "start-up time (process start to main window with 250 documents): " << ms << " ms (goal: under 1000 ms)"
            << Qt::endl;
        screenshot(shots, QStringLiteral("main-window-250.png"));
        check(papyrant.quit(), QStringLiteral("the program ends cleanly"));
    }
    // 7. The main window in dark colours at twice the scale.
    {
        portal.scheme = 1;
        QProcessEnvironment scaled = environment;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        Program papyrant(program, scaled);
        papyrant.start({QStringLiteral("--library"), h + QStringLiteral("/Archiv.papyrant")});
        check(papyrant.waitForLog("#app main window shown with 250 documents", kLimitMs),
              QStringLiteral("main window at 2x, dark"));
        screenshot(shots, QStringLiteral("main-window-dark-2x.png"));
        check(papyrant.quit(), QStringLiteral("the program ends cleanly"));
    }
    // 8. Sending to Papyrant from another program, into the library of step 2.
    if (argc > 3) {
        {
            // The test's page is on this computer: the user allows the import to fetch from it.
            QSettings defaults(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                   + QStringLiteral("/UserDefaults.ini"),
                               QSettings::IniFormat);
            defaults.setValue(QStringLiteral("AllowedLocalHosts"), QStringLiteral("127.0.0.1"));
        }
        Program papyrant(program, environment);
        papyrant.start({QStringLiteral("--library"), h + QStringLiteral("/Belege.papyrant")});
        check(papyrant.waitForLog("#app main window shown with 1 documents", kLimitMs),
              QStringLiteral("the library of the first import is shown"));
        sendWithTheShareProgram(program, QString::fromLocal8Bit(argv[3]), environment, h, shots, papyrant);
    }
    if (failures)
        out << failures << " checks failed" << Qt::endl;
    return failures ? 1 : 0;
}

#include "EndToEnd.moc"
