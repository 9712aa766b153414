/*
 * Exercises the controller that opens libraries one at a time and keeps track of the current one.
 * A recording UI is registered as the service the controller talks to; it counts window calls,
 * collects presented errors and lets a test run code in the middle of an opening. Openings
 * complete before the call returns, so most results can be checked directly, while the full resync
 * runs through the main loop and is waited for. The last opened package is remembered in the
 * shared defaults, which the set-up clears for that reason.
 */
#include "LibraryFixture.h"

#include "library/QYLibraryController.h"

#include "sync/SyncLocalStorage.h"

#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"
#include "foundation/UserError.h"

#include "support/LogCapture.h"

#include <QUrl>

namespace {

using namespace librarytest;

class RecordingUI : public LibraryControllerUI
{
public:
    void showFirstLaunchWindow() override { ++shown; }
    void hideFirstLaunchWindow() override
    {
        ++hidden;
        // The controller hides the window while an opening is in progress, which makes this the
        // place from which a test can look at the half-done state or call the controller again.
        if (duringOpening)
            duringOpening();
    }
    bool presentError(const DomainError& error) override
    {
        // Only the code is kept, so errors of different domains with equal codes look alike in the
        // list.
        presented << error.code;
        return true;
    }
    QStringList recentDocumentPaths() const override { return recent; }

    int shown = 0;
    int hidden = 0;
    QList<qint64> presented;
    QStringList recent;
    std::function<void()> duringOpening;
};

class QYLibraryControllerTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // The UI is registered before the controller is made, so the controller finds it from its
        // first call on.
        m_uiGuard.emplace(ui);
        // These are the process-wide defaults: a path left by an earlier test would be taken for
        // the last opened library.
        defaults.removeObject(QYLibraryController::lastOpenDocumentKey());
        QYTabrinoLibrary::Options options;
        options.dataFolder = computerA;
        controller = std::make_unique<QYLibraryController>(options);
    }
    void TearDown() override
    {
        // The reverse of the set-up: the controller goes while its UI is still registered, and the
        // base fixture is taken down last.
        controller.reset();
        m_uiGuard.reset();
        LibraryFixture::TearDown();
    }

    QYTabrinoLibraryPtr openThroughController(const QString& path, std::optional<DomainError>* error = nullptr)
    {
        QYTabrinoLibraryPtr result;
        bool called = false;
        controller->openDocument(path, false,
                                 [&](const QYTabrinoLibraryPtr& doc, bool, const std::optional<DomainError>& e) {
                                     called = true;
                                     result = doc;
                                     if (error)
                                         *error = e;
                                 });
        // The completion must have run by now. It refers to locals of this function, so it could
        // not be left to run later.
        EXPECT_TRUE(called);
        return result;
    }

    UserDefaults& defaults = UserDefaults::standard();
    std::shared_ptr<RecordingUI> ui = std::make_shared<RecordingUI>();
    std::unique_ptr<QYLibraryController> controller;

private:
    // Optional, so that the registration starts after the base set-up and ends before the base
    // tear-down, rather than with the fixture object.
    std::optional<ScopedService<LibraryControllerUI>> m_uiGuard;
};

TEST_F(QYLibraryControllerTest, OpeningAnotherLibraryClosesTheFirstAndRemembersTheNewOne)
{
    const QString other = root.filePath(QStringLiteral("Other.papyrant"));
    ASSERT_TRUE(NewLibraryCreator::createNewLibrary(other, StateCreate::makeDefault()));
    auto first = openThroughController(package);
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->currentDocument(), first);

    ui->duringOpening = [&] {
        // Set as soon as the opening starts, before the previous library has closed.
        EXPECT_EQ(defaults.stringForKey(QYLibraryController::lastOpenDocumentKey()),
                  QUrl::fromLocalFile(other).toString());
        EXPECT_TRUE(first->isOpen());
    };
    auto second = openThroughController(other);
    ASSERT_TRUE(second);
    // The test still holds the first library, so this shows that it was closed and not merely
    // released.
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(controller->currentDocument(), second);
    EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), second);
    EXPECT_EQ(controller->currentlyOpening(), 0);
}

TEST_F(QYLibraryControllerTest, ASecondOpeningWhileOneRunsIsRefusedAndTheDefaultRequestIsServed)
{
    testsupport::LogCapture log;
    bool refusedCompleted = false;
    bool blockRan = false;
    bool asked = false;
    ui->duringOpening = [&] {
        // The hook runs again for the later opening at the end of the test; the flag limits the
        // nested requests to the first time.
        if (std::exchange(asked, true))
            return;
        controller->openDocument(package, false, [&](auto&&...) { refusedCompleted = true; });
        controller->openDefaultDocument(false, [&] { blockRan = true; });
    };
    ASSERT_TRUE(openThroughController(package));
    // A refused request drops its completion without calling it. The default request is treated
    // differently: its block has run by the time the outer opening returns.
    EXPECT_FALSE(refusedCompleted);
    EXPECT_TRUE(blockRan);
    EXPECT_TRUE(
        log.contains(QStringLiteral("because another opening process is currently happening."), MuraLog::Warning));
    // Once the first opening is done a new request is accepted.
    EXPECT_TRUE(openThroughController(package));
}

TEST_F(QYLibraryControllerTest, DefaultLibraryComesFromTheRecentListOrTheLastOpenedPackage)
{
    bool ran = false;
    controller->openDefaultDocument(false, [&] { ran = true; });
    // With neither a recent document nor a stored path there is nothing to open, so the
    // first-launch window is shown and the block is dropped.
    EXPECT_FALSE(ran);
    EXPECT_EQ(ui->shown, 1);

    // The stored package has gone: the opening fails, the window shows and the default stays.
    const QString gone = root.filePath(QStringLiteral("Gone.papyrant"));
    defaults.setValue(QYLibraryController::lastOpenDocumentKey(), QUrl::fromLocalFile(gone).toString());
    controller->openDefaultDocument(false, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(ui->shown, 2);
    EXPECT_EQ(defaults.stringForKey(QYLibraryController::lastOpenDocumentKey()), QUrl::fromLocalFile(gone).toString());
    EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), nullptr);

    // The stored default still names the missing package, yet the listed one gets opened.
    ui->recent = {package};
    controller->openDefaultDocument(false, [&] { ran = true; });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(controller->currentDocument());
    EXPECT_EQ(controller->currentDocument()->fileURL(), package);

    // With a library open the block runs at once.
    ran = false;
    const auto open = controller->currentDocument();
    controller->openDefaultDocument(false, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(controller->currentDocument(), open);
}

TEST_F(QYLibraryControllerTest, FailedOpeningsReachTheCallerAndOnlyTheQuietOnesStayHidden)
{
    std::optional<DomainError> error;
    EXPECT_FALSE(openThroughController(root.filePath(QStringLiteral("Missing.papyrant")), &error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(isDocumentReadError(*error, DocumentReadError::invalidFormat));
    EXPECT_FALSE(error->localizedDescription().isEmpty());

    const DomainError untitled = controller->openUntitledDocument();
    EXPECT_EQ(untitled.domain, QStringLiteral("com.borvane.error"));
    EXPECT_EQ(untitled.code, 1);
    EXPECT_EQ(untitled.localizedDescription(), QStringLiteral("Message"));

    // The controller returns false for these two without handing them to the UI, which is why the
    // recorded list below holds just the codes 2 and 1 of the calls that follow.
    EXPECT_FALSE(controller->presentError(untitled));
    EXPECT_FALSE(controller->presentError(*error));
    EXPECT_TRUE(controller->presentError(documentReadError(DocumentReadError::newerVersionRequired)));
    // Code 1 of another domain is a real failure and is shown.
    EXPECT_TRUE(controller->presentError(DomainError{QStringLiteral("posix"), 1, {}}));
    EXPECT_EQ(ui->presented, (QList<qint64>{2, 1}));
}

TEST_F(QYLibraryControllerTest, FullResyncReopensThePackageWithARebuiltStore)
{
    auto library = openThroughController(package);
    ASSERT_TRUE(library);
    const QString uid = addDocument(*library, QStringLiteral("Kept"), pdfBytes("kept"));
    const QString oldClient = library->sync()->localClientId();
    const QString storeFolder = library->sync()->localStorageFolder();
    std::weak_ptr<QYTabrinoLibrary> weak = library;
    // The test's own reference has to go, or the library could not expire and the first wait below
    // would fail.
    library.reset();

    // Remembered before the resync, so that a sync completed earlier does not satisfy the last
    // wait.
    const int syncs = syncsCompleted;
    weak.lock()->doSyncFull();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return weak.expired(); }));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller->currentDocument() != nullptr; }));
    auto reopened = controller->currentDocument();
    EXPECT_EQ(reopened->fileURL(), package);
    // A new client id in the same storage folder shows that the store was made anew in place. The
    // document then has to come back from the package through a sync.
    EXPECT_NE(reopened->sync()->localClientId(), oldClient);
    EXPECT_EQ(reopened->sync()->localStorageFolder(), storeFolder);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return syncsCompleted > syncs && document(*reopened, uid); }));
}

} // namespace
