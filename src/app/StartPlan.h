#pragma once

#include <QByteArray>
#include <QString>

struct CommandLine;

// How one start of the program goes, decided from its command line and environment before any
// application object exists: Qt's widget application aborts the process when it finds no display,
// so only a start that is to show a window may make one on the desktop's platform. Help and a
// command line that does not parse need no application for windows at all; a script command never
// shows a window (it is answered by the running instance, or by this process with the library
// opened without one); a start for a window that finds no display can still hand its files to a
// running instance.
class StartPlan
{
public:
    enum class Kind {
        printHelp, // --help or --version: printed, then the program ends
        refuse,    // the command line does not parse: its error, then the program ends
        command,   // --import or --export: forwarded, else answered here without a window
        window,    // files, URLs, --library or nothing: forwarded, else this process shows its windows
    };

    // What of the environment the decision reads.
    struct Environment
    {
        QByteArray platform;       // QT_QPA_PLATFORM
        QByteArray display;        // DISPLAY
        QByteArray waylandDisplay; // WAYLAND_DISPLAY

        static Environment current();
    };

    Kind kind = Kind::window;
    // The Qt platform the application is to be made on: "offscreen" where this process shows no
    // window, empty where Qt chooses as usual.
    QByteArray platform;
    // A window start without a display: it may only forward to a running instance.
    bool windowImpossible = false;

    static StartPlan decide(const CommandLine& commandLine, const Environment& environment);
    // True when Qt can show windows: a platform chosen by the user, or an X or Wayland display.
    static bool hasDisplay(const Environment& environment);

    // Sets the platform for the application about to be made (the process environment).
    void applyPlatform() const;
    // Whether this process may show windows (and so needs what windows draw with).
    bool showsWindows() const;
};
