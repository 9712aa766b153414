#include "app/StartPlan.h"

#include "app/CommandLine.h"

#include <QtGlobal>

namespace {

const QByteArray kOffscreen = QByteArrayLiteral("offscreen");

} // namespace

StartPlan::Environment StartPlan::Environment::current()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
}

bool StartPlan::hasDisplay(const Environment& environment)
{
    return !environment.platform.isEmpty() || !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty();
}

StartPlan StartPlan::decide(const CommandLine& commandLine, const Environment& environment)
{
    StartPlan plan;
    if (!commandLine.error.isEmpty()) {
        plan.kind = Kind::refuse;
    } else if (commandLine.help) {
        plan.kind = Kind::printHelp;
    } else if (commandLine.hasCommand()) {
        plan.kind = Kind::command;
        plan.platform = kOffscreen;
    } else {
        plan.kind = Kind::window;
        plan.windowImpossible = !hasDisplay(environment);
        if (plan.windowImpossible)
            plan.platform = kOffscreen;
    }
    return plan;
}

void StartPlan::applyPlatform() const
{
    if (platform.isEmpty())
        return;
    qputenv("QT_QPA_PLATFORM", platform);
    // Without windows there is nothing to draw with OpenGL: the offscreen platform would otherwise
    // open a connection to an X display that is set, through a driver that leaves allocations
    // behind when it is unloaded at the end.
    if (platform == kOffscreen)
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
}

bool StartPlan::showsWindows() const
{
    return kind == Kind::window && !windowImpossible;
}
