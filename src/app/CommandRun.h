#pragma once

#include "app/BusRequests.h"
#include "app/CommandLine.h"

#include "library/QYLibraryController.h"

#include "foundation/ScopedService.h"
#include "foundation/ZqNotificationObserver.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CocoaAppDelegate;
class ErrorAlertPresenter;
class ImportQuestions;
class LibraryShell;

// A script command of the command line while no instance of the program runs: this process is the
// instance for as long as the command takes, without a window. It opens the library ("--library",
// else the one open last), lets the first sync bring in what the other computers wrote, runs the
// command, saves and closes the library, prints the answer (a failure on standard error) and ends
// the main loop. Meanwhile the script commands of other starts are served (the run ends only once
// their imports have answered), requests for windows are refused, and nothing asks the user
// anything (a library that would need a question fails to open with its reason).
class CommandRun : public BusRequests, public LibraryControllerUI
{
public:
    // How long the first sync may take before the command runs on what this computer has.
    static constexpr int kFirstSyncTimeoutMs = 60'000;

    // `ending` runs once the answer is known and before the library closes: from then on the
    // process serves no more calls.
    CommandRun(CocoaAppDelegate& delegate, CommandLine commandLine, std::function<void()> ending = {});
    ~CommandRun() override;
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    void start();
    // 0 once the answer is printed, 1 for a failure or when the run was ended before it answered
    // (a termination signal).
    int exitStatus() const { return m_exitStatus; }

    // --- BusRequests ---
    bool activate() override { return false; }
    bool open(const QList<QUrl>& /*urls*/) override { return false; }
    bool activateAction(const QString& /*name*/, const QVariantList& /*parameters*/) override { return false; }
    void importCommand(const QVariantMap& arguments, Answer answer) override;
    ScriptCommandResult exportCommand(const QVariantMap& arguments) override;
    QString commandLibraryPath() override;

    // --- LibraryControllerUI: where the program would show its first-launch window, there is no
    // library to answer from. ---
    void showFirstLaunchWindow() override;
    bool presentError(const DomainError& error) override;
    QStringList recentDocumentPaths() const override;
    void noteRecentDocument(const QString& packagePath) override;

private:
    void libraryOpened();
    void runCommand();
    void finish(const ScriptCommandResult& result);
    void endWhenIdle();

    CocoaAppDelegate& m_delegate;
    CommandLine m_commandLine;
    std::function<void()> m_ending;
    ScopedService<LibraryControllerUI> m_ui;
    ScopedService<ErrorAlertPresenter> m_alerts;
    ScopedService<ImportQuestions> m_questions;
    ScopedService<LibraryShell> m_shell;
    ZqNotificationObserver m_syncs;
    QObject m_context;
    QTimer m_syncTimeout;
    bool m_opened = false;
    bool m_synced = false;
    bool m_ran = false;
    bool m_finished = false;
    bool m_ended = false;
    // Imports of other starts that have not answered yet.
    int m_forwardedImports = 0;
    ScriptCommandResult m_result;
    int m_exitStatus = 1;
};
