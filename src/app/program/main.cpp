// The program: one instance per user. A second start hands its command line to the running
// instance over the session bus and ends.

#include "app/AppIdentity.h"
#include "app/AppServices.h"
#include "app/ApplicationBus.h"
#include "app/BusRequests.h"
#include "app/ColorScheme.h"
#include "app/CommandLine.h"
#include "app/FrameworkServices.h"
#include "app/QYAppDelegate.h"
#include "app/ScriptsFolder.h"
#include "app/SecondStart.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"

#include "kit/KitApplication.h"

#include "import/ocr/ThreadLimit.h"
#include "import/script/ScriptEnginePool.h"

#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

namespace {

// Calls arrive only once the event loop runs, after the delegate exists.
class Relay : public BusRequests
{
public:
    BusRequests* target = nullptr;
    void activate() override { target->activate(); }
    void open(const QList<QUrl>& urls) override { target->open(urls); }
    bool activateAction(const QString& name, const QVariantList& parameters) override
    {
        return target->activateAction(name, parameters);
    }
    ScriptCommandResult importCommand(const QVariantMap& arguments) override
    {
        return target->importCommand(arguments);
    }
    ScriptCommandResult exportCommand(const QVariantMap& arguments) override
    {
        return target->exportCommand(arguments);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Before any thread or object exists: the recognition engines' thread limit is read only once.
    (void)ThreadLimit::ensureSingleThreadedEngines(argv);
    KitApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("papyrant"));
    QApplication::setApplicationName(QStringLiteral("papyrant"));
    QApplication::setApplicationDisplayName(AppIdentity::kProductName);
    QApplication::setApplicationVersion(QStringLiteral(PAPYRANT_VERSION));
    QGuiApplication::setDesktopFileName(AppIdentity::kApplicationId);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/papyrant.svg")));
    Translations::install(app);

    const CommandLine commandLine = CommandLine::parse(QApplication::arguments(), QDir::currentPath());
    if (!commandLine.error.isEmpty()) {
        QTextStream(stderr) << commandLine.error << Qt::endl;
        return 2;
    }
    if (commandLine.help) {
        QTextStream(stdout) << commandLine.helpText;
        return 0;
    }

    Relay relay;
    ApplicationBus bus(relay);
    if (!bus.registerOnSessionBus())
        return SecondStart::forward(commandLine);

    FrameworkServices::startLogFile();
    ColorScheme::apply(app);
    CocoaAppDelegate::initialize(QApplication::applicationVersion());
    QYAppDelegate delegate;
    relay.target = &delegate;
    const QString scripts = ScriptsFolder::locate(QApplication::applicationDirPath());
    if (scripts.isEmpty())
        MuraLogger::warning(QStringLiteral("#app No scripts folder beside the program: imports read no values"));
    AppServices services(delegate, delegate, scripts);
    TerminationSignals termination;
    QObject::connect(&app, &QApplication::aboutToQuit, [&delegate] {
        // Imports waiting for a script give up at once: the program ends whatever a script does.
        ScriptEnginePool::shared().close();
        delegate.applicationShouldTerminate();
    });
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching(commandLine);
    // The first-launch window may be the only window for a while; the program ends with its last window.
    return QApplication::exec();
}
