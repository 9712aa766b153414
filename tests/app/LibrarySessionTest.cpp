// The program's side of an open library: the session the library controller has the shell make
// once a library has opened.
#include "app/LibrarySession.h"

#include "import/QYImport.h"

#include "library/LibraryServicesBridge.h"
#include "library/LibraryShell.h"
#include "library/NewLibraryCreator.h"
#include "library/QYLibraryController.h"
#include "library/QYTabrinoLibrary.h"

#include "sync/SyncDeviceId.h"

#include "model/DocumentSchema.h"
#include "model/SyncServices.h"

#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"

#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the program's session, without a window, and keeps the alerts it shows.
class SessionShell : public LibraryShell
{
public:
    // Called by the controller once the library is open. The returned pointer goes to the
    // controller, while the shell keeps a weak one, so the shell doesn't prolong the session's
    // life.
    std::shared_ptr<LibraryOwner> openSession(const QYTabrinoLibraryPtr& library) override
    {
        LibrarySession::Modules modules;
        modules.importSteps = ImportSteps{};
        auto made = LibrarySession::open(library, std::move(modules));
        session = made;
        return made;
    }
    void showErrorAlert(const QString& message) override { alerts << message; }

    std::weak_ptr<LibrarySession> session;
    QStringList alerts;
};

class LibrarySessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        package = root.filePath(QStringLiteral("Books.papyrant"));
        // Made before the controller exists, so the controller later opens a package that is
        // already complete on disk.
        ASSERT_TRUE(NewLibraryCreator::createNewLibrary(package, StateCreate()));
        QYTabrinoLibrary::Options options;
        options.dataFolder = root.filePath(QStringLiteral("data"));
        controller = std::make_unique<QYLibraryController>(options);
    }

    // Opens the package through the controller, as the program does, until the first sync read.
    std::shared_ptr<LibrarySession> open()
    {
        // The observer goes in before the document is opened, so a sync read that happens during
        // the opening is counted too. It holds a reference to the local counter and so has to be
        // removed before this method returns.
        int syncs = 0;
        const int token = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                          [&](const Notification&) { ++syncs; });
        controller->openDocument(package, true, {});
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        // The callers assert on the returned pointer instead, which is null when no session was
        // made or it has already gone.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return syncs > 0; }));
        NotificationCenter::defaultCenter().removeObserver(token);
        return shell->session.lock();
    }

    void addDocument(const QString& title)
    {
        // The new document goes into the current library's context, so open() must have run first.
        // Saving doesn't make the session's count right at once, and callers pump the event loop
        // until it is.
        ManagedObjectContext* moc = controller->currentDocument()->moc().get();
        DocumentSchema::zqMakeDocumentSchema(moc)->setValue(QStringLiteral("title"), title);
        EXPECT_TRUE(moc->zqSaveAndHandleError());
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // controller goes while the temporary folder, the shell and the services still exist.
    ScopedService<SyncServices> syncServices{makeSyncServices()};
    ScopedService<LibraryServices> libraryServices{std::make_shared<LibraryServicesBridge>()};
    std::shared_ptr<SessionShell> shell = std::make_shared<SessionShell>();
    ScopedService<LibraryShell> shellGuard{shell};
    QTemporaryDir root;
    QString package;
    std::unique_ptr<QYLibraryController> controller;
};

// The parts in the order they were taken down, from the library's debug lines.
QStringList takenDown(const testsupport::LogCapture& log)
{
    return log.messagesAfter(QStringLiteral("#lib taking down "));
}

} // namespace

TEST_F(LibrarySessionTest, TheModulesJoinTheLibrarysPartsAndGoFirstWhenItCloses)
{
    const auto session = open();
    ASSERT_TRUE(session);
    const QYTabrinoLibraryPtr library = controller->currentDocument();
    EXPECT_EQ(session->library(), library);
    EXPECT_EQ(LibrarySession::current(), session);
    ASSERT_TRUE(session->import());
    EXPECT_EQ(session->import()->library(), library);
    ASSERT_TRUE(session->sources());
    ASSERT_TRUE(session->exporter());
    EXPECT_EQ(controller->currentSession(), session);

    // No window is made here: the parts end with the modules.
    QStringList names = library->parts().names();
    // Keeps the start index below from going negative. With seven parts, for instance, mid(3)
    // gives the last four.
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(names.size() - 4), (QStringList{QStringLiteral("import"), QStringLiteral("sources"),
                                                        QStringLiteral("export"), QStringLiteral("report")}));
    ASSERT_TRUE(session->report());
    EXPECT_EQ(names.first(), QStringLiteral("local server"));

    // The names were copied while the library was open, and the capture starts just before the
    // close, so it holds the lines of this close alone. Parts must go in the reverse of the order
    // they joined: the report first, the local server last.
    testsupport::LogCapture log;
    controller->closeAllDocuments();
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(takenDown(log), names);
    // The local shared pointer keeps the session object alive after the close, so its state can
    // still be asked. The import is still there but has let go of its library, whereas the
    // exporter is gone.
    EXPECT_EQ(session->import()->library(), nullptr);
    EXPECT_EQ(session->exporter(), nullptr);
    EXPECT_EQ(LibrarySession::current(), nullptr);
    EXPECT_EQ(controller->currentSession(), nullptr);
}

TEST_F(LibrarySessionTest, TheSessionCountsTheLiveDocumentsAndSummarisesTheLibrary)
{
    const auto session = open();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->count(), 0);
    addDocument(QStringLiteral("a"));
    addDocument(QStringLiteral("b"));
    // The count follows the saves later, through the event loop, so it is waited for. The summary
    // is read only after that.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return session->count() == 2; }));
    const QVariantMap info = session->libraryInfo();
    EXPECT_EQ(info.value(QStringLiteral("count")).toLongLong(), 2);
    EXPECT_EQ(info.value(QStringLiteral("ofolders")).toLongLong(), 0);

    // Without a window the search text is kept for the window to come.
    session->setSearchString(QStringLiteral("acme"));
    EXPECT_EQ(session->searchString(), QStringLiteral("acme"));
}

TEST_F(LibrarySessionTest, TheWindowStaysOpenWhileImportsAreQueued)
{
    const auto session = open();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->windowShouldClose());
    OperationQueue* queue = session->import()->importQueue();
    // A suspended queue holds the empty operation back, so the import stays pending for as long as
    // the check needs.
    queue->setSuspended(true);
    queue->addOperation([] {});
    EXPECT_FALSE(session->windowShouldClose());
    // One alert after two questions: the first, with an empty queue, was allowed silently, and
    // only the refusal spoke.
    EXPECT_EQ(shell->alerts.size(), 1);
    queue->cancelAllOperations();
    // Resumed before the wait, so the cancelled operation isn't left held back while this thread
    // blocks.
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(session->windowShouldClose());
}
