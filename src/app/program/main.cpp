// The program: one instance per user. A second start hands its command line to the running
// instance over the session bus and ends. A script command with no instance running is answered
// by this process without a window; only a start that shows windows needs a display.

#include "app/AppIdentity.h"
#include "app/AppServices.h"
#include "app/ApplicationBus.h"
#include "app/BusRequests.h"
#include "app/ColorScheme.h"
#include "app/CommandLine.h"
#include "app/CommandRun.h"
#include "app/FrameworkServices.h"
#include "app/QYAppDelegate.h"
#include "app/ScriptsFolder.h"
#include "app/SecondStart.h"
#include "app/StartPlan.h"
#include "app/TerminationSignals.h"

#include "kit/KitApplication.h"

#include "import/ocr/ThreadLimit.h"
#include "import/script/ScriptEnginePool.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/Translations.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

#include <cstdio>
#include <optional>

// Qt's web engine deletes objects of its own with the wrong size in its widget view (the
// dashboard's page): a sanitizer build of the program leaves that one check off.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

namespace {

// Calls arrive only once the event loop runs, after the delegate exists.
class Relay : public BusRequests
{
public:
    BusRequests* target = nullptr;
    bool activate() override { return target->activate(); }
    bool open(const QList<QUrl>& urls) override { return target->open(urls); }
    bool activateAction(const QString& name, const QVariantList& parameters) override
    {
        return target->activateAction(name, parameters);
    }
    void importCommand(const QVariantMap& arguments, Answer answer) override
    {
        target->importCommand(arguments, std::move(answer));
    }
    ScriptCommandResult exportCommand(const QVariantMap& arguments) override
    {
        return target->exportCommand(arguments);
    }
    QString commandLibraryPath() override { return target->commandLibraryPath(); }
};

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationName(QStringLiteral("papyrant"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAPYRANT_VERSION));
}

// Help, the version and a command line that does not parse: printed without an application for
// windows, so that they work without a display.
int printOnly(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    nameApplication();
    Translations::install(app);
    const CommandLine commandLine = CommandLine::parse(QCoreApplication::arguments(), QDir::currentPath());
    if (!commandLine.error.isEmpty()) {
        QTextStream(stderr) << commandLine.error << Qt::endl;
        return 2;
    }
    QTextStream(stdout) << commandLine.helpText;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread or object exists: the recognition engines' thread limit is read only once.
    (void)ThreadLimit::ensureSingleThreadedEngines(argv);
    // What this start is to do is known before an application object exists (texts come later).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartPlan plan =
        StartPlan::decide(CommandLine::parse(arguments, QDir::currentPath()), StartPlan::Environment::current());
    if (plan.kind == StartPlan::Kind::printHelp || plan.kind == StartPlan::Kind::refuse)
        return printOnly(argc, argv);
    plan.applyPlatform();

    // The dashboard's web view shares the window's graphics contexts; set before the application
    // exists, and only where there are windows.
    if (plan.showsWindows())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    KitApplication app(argc, argv);
    nameApplication();
    FrameworkServices::startScreenLog();
    QApplication::setApplicationDisplayName(AppIdentity::kProductName);
    QGuiApplication::setDesktopFileName(AppIdentity::kApplicationId);
    Translations::install(app);
    const CommandLine commandLine = CommandLine::parse(QApplication::arguments(), QDir::currentPath());

    Relay relay;
    ApplicationBus bus(relay);
    if (const std::optional<int> handedOver = SecondStart::registerOrHandOver(bus, commandLine))
        return *handedOver;
    if (plan.windowImpossible) {
        QTextStream(stderr) << lc(QStringLiteral("cli.noDisplay")) << Qt::endl;
        return 1;
    }

    FrameworkServices::startLogFile();
    if (plan.kind == StartPlan::Kind::window) {
        ColorScheme::apply(app);
        // Only a process with windows loads the icon: the vector-image reader leaves an allocation
        // behind in a start that hands over and ends at once, which the leak checker then reports.
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/papyrant.svg")));
    }
    CocoaAppDelegate::initialize(QApplication::applicationVersion());
    QYAppDelegate delegate;
    const QString scripts = ScriptsFolder::locate(QApplication::applicationDirPath());
    if (scripts.isEmpty())
        MuraLogger::warning(QStringLiteral("#app No scripts folder beside the program: imports read no values"));
    AppServices services(delegate, delegate, scripts);
    TerminationSignals termination;
    QObject::connect(&app, &QApplication::aboutToQuit, [&delegate, &bus] {
        // What is asked of the program from now on waits for a start after it.
        bus.refuseCalls();
        // Imports waiting for a script give up at once: the program ends whatever a script does.
        ScriptEnginePool::shared().close();
        delegate.applicationShouldTerminate();
    });
    if (plan.kind == StartPlan::Kind::command) {
        // No instance runs: this one answers the command without a window and ends.
        CommandRun run(delegate, commandLine, [&bus] { bus.refuseCalls(); });
        relay.target = &run;
        run.start();
        QApplication::exec();
        // The libraries are closed: the name goes before the object, then the rest of the program.
        bus.leaveSessionBus();
        relay.target = nullptr;
        return run.exitStatus();
    }
    relay.target = &delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching(commandLine);
    // The first-launch window may be the only window for a while; the program ends with its last window.
    const int status = QApplication::exec();
    bus.leaveSessionBus();
    relay.target = nullptr;
    return status;
}
