#include "app/CommandRun.h"

#include "app/CocoaAppDelegate.h"
#include "app/ExportCommand.h"

#include "import/ImportQuestions.h"

#include "library/LibraryShell.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextStream>

#include <cstdio>

namespace {

// A service this object owns: the slot must not delete it.
template <class T>
std::shared_ptr<T> borrowed(T& object)
{
    return std::shared_ptr<T>(&object, [](T*) {});
}

// The program's shell as a run without a window uses it: whatever would ask the user (the
// migration of a previous-generation library is a modal question) is not asked, and the opening
// fails with its reason instead of waiting for an answer nobody can give.
class QuietShell : public LibraryShell
{
public:
    explicit QuietShell(std::shared_ptr<LibraryShell> shell) : m_shell(std::move(shell)) {}

    std::shared_ptr<LibraryOwner> openSession(const std::shared_ptr<QYTabrinoLibrary>& library) override
    {
        return m_shell->openSession(library);
    }
    void askToMigrateOldLibrary(const QString& packagePath) override
    {
        MuraLogger::warning(QStringLiteral("#open ") + packagePath
                            + QStringLiteral(" is a library of the previous generation; it is not migrated "
                                             "without a window"));
    }
    void showErrorAlert(const QString& message) override { MuraLogger::warning(QStringLiteral("#open ") + message); }
    void openFile(const QString& /*path*/) override {}
    SampleLibrary::SampleContentSource sampleContentSource() override { return m_shell->sampleContentSource(); }

private:
    const std::shared_ptr<LibraryShell> m_shell;
};

} // namespace

CommandRun::CommandRun(CocoaAppDelegate& delegate, CommandLine commandLine, std::function<void()> ending)
    : m_delegate(delegate),
      m_commandLine(std::move(commandLine)),
      m_ending(std::move(ending)),
      m_ui(borrowed<LibraryControllerUI>(*this)),
      // No alerts and no questions: errors are logged, questions keep their safe answers.
      m_alerts(nullptr),
      m_questions(nullptr),
      m_shell(std::make_shared<QuietShell>(libraryShell()))
{
    m_syncTimeout.setSingleShot(true);
    m_syncTimeout.setInterval(kFirstSyncTimeoutMs);
    QObject::connect(&m_syncTimeout, &QTimer::timeout, &m_context, [this] {
        MuraLogger::warning(QStringLiteral("#open The first sync has not ended; the command answers from what this "
                                           "computer has"));
        runCommand();
    });
}

CommandRun::~CommandRun() = default;

void CommandRun::start()
{
    // Observed before the opening, which starts the first sync.
    m_syncs.add(zqInstanceUID(), OperationQueue::mainQueue(), [this](const Notification&) {
        m_synced = true;
        if (m_opened)
            runCommand();
    });
    QYLibraryController& controller = m_delegate.documentController();
    if (m_commandLine.library.isEmpty()) {
        controller.openDefaultDocument(false, [this] { libraryOpened(); });
        return;
    }
    controller.openDocument(
        m_commandLine.library, false,
        [this](const QYTabrinoLibraryPtr& library, bool, const std::optional<DomainError>& error) {
            if (library) {
                libraryOpened();
                return;
            }
            const QString reason = error ? error.value().localizedDescription() : QString();
            finish(ScriptCommandResult::failure(
                reason.isEmpty()
                    ? lc(QStringLiteral("open.failed")).replace(QStringLiteral("%@"), m_commandLine.library)
                    : m_commandLine.library + QStringLiteral(": ") + reason));
        });
}

void CommandRun::libraryOpened()
{
    m_opened = true;
    if (m_synced)
        runCommand();
    else
        m_syncTimeout.start();
}

void CommandRun::runCommand()
{
    if (m_ran)
        return;
    m_ran = true;
    m_syncTimeout.stop();
    m_syncs.remove();
    if (m_commandLine.exportArguments) {
        // This process ends with its answer, and the library's local server with it.
        QVariantMap arguments = *m_commandLine.exportArguments;
        arguments.insert(ExportCommand::kWithoutServerUrls, true);
        finish(m_delegate.exportCommand(arguments));
        return;
    }
    m_delegate.importCommand(*m_commandLine.importArguments,
                             [this](const ScriptCommandResult& result) { finish(result); });
}

void CommandRun::finish(const ScriptCommandResult& result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    endWhenIdle();
}

void CommandRun::endWhenIdle()
{
    if (!m_finished || m_ended || m_forwardedImports > 0)
        return;
    m_ended = true;
    // Calls that come from now on are sent back to their start, which waits for this process to go.
    if (m_ending)
        m_ending();
    // Out of the caller's stack (an import's end, the opening): the library is saved and closed
    // before the answer is printed, so that what it says is on disk.
    QTimer::singleShot(0, &m_context, [this] {
        m_delegate.applicationShouldTerminate();
        QTextStream(m_result.ok ? stdout : stderr) << m_result.text << Qt::endl;
        m_exitStatus = m_result.ok ? 0 : 1;
        QCoreApplication::quit();
    });
}

void CommandRun::importCommand(const QVariantMap& arguments, Answer answer)
{
    ++m_forwardedImports;
    m_delegate.importCommand(arguments, [this, alive = QPointer<QObject>(&m_context),
                                         answer = std::move(answer)](const ScriptCommandResult& result) {
        answer(result);
        if (!alive)
            return; // answered while the program takes itself down
        --m_forwardedImports;
        endWhenIdle();
    });
}

ScriptCommandResult CommandRun::exportCommand(const QVariantMap& arguments)
{
    return m_delegate.exportCommand(arguments);
}

QString CommandRun::commandLibraryPath()
{
    return m_delegate.commandLibraryPath();
}

void CommandRun::showFirstLaunchWindow()
{
    finish(ScriptCommandResult::failure(lc(QStringLiteral("cli.noLibrary"))));
}

bool CommandRun::presentError(const DomainError& error)
{
    MuraLogger::warning(QStringLiteral("#open ") + error.localizedDescription());
    return false;
}

QStringList CommandRun::recentDocumentPaths() const
{
    return m_delegate.recentDocumentPaths();
}

void CommandRun::noteRecentDocument(const QString& packagePath)
{
    m_delegate.noteRecentDocument(packagePath);
}
