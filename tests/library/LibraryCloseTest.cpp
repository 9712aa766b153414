#include "LibraryFixture.h"

#include "library/LibraryInUseLock.h"
#include "library/LibraryShell.h"
#include "library/zqWebServer.h"

#include "sync/SyncInfoFile.h"
#include "sync/SyncLocalStorage.h"

#include "foundation/Notifications.h"
#include "foundation/Operation.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"
#include "foundation/UserDefaults.h"

#include "support/Gate.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace librarytest;

// Every call the closing makes on the modules, in order; written from several threads.
class Journal
{
public:
    void add(const QString& event)
    {
        std::lock_guard lock(m_mutex);
        m_events << event;
    }
    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    qsizetype indexOf(const QString& event) const { return events().indexOf(event); }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A module of the session: it joins the library's parts when attached and journals its detaching.
void attachRecording(QYTabrinoLibrary& library, Journal& journal, const QString& name,
                     std::function<void()> tearDown = {})
{
    journal.add(name + QStringLiteral(".attach"));
    library.addPart(name, [&journal, name, tearDown] {
        if (tearDown)
            tearDown();
        journal.add(name + QStringLiteral(".detach"));
    });
}

// Stands in for the program's session: the modules attach in the program's order, the window
// when it is shown; its import queue is the one closing lets finish.
class RecordingSession : public LibraryOwner
{
public:
    RecordingSession(Journal& journal, QYTabrinoLibraryPtr library)
        : m_journal(journal), m_library(std::move(library)), queue(QStringLiteral("import"), 1)
    {
        attachRecording(*m_library, m_journal, QStringLiteral("import"),
                        [this] { QYTabrinoLibrary::letQueueFinish(queue, QStringLiteral("imports")); });
        attachRecording(*m_library, m_journal, QStringLiteral("report"));
        attachRecording(*m_library, m_journal, QStringLiteral("exporter"));
        attachRecording(*m_library, m_journal, QStringLiteral("sources"));
    }
    void showWindow() override
    {
        m_journal.add(QStringLiteral("window.attach"));
        m_library->addPart(QStringLiteral("window"), [this] { m_journal.add(QStringLiteral("window.clear")); });
        m_journal.add(QStringLiteral("import.configure"));
    }
    bool commitEditing() override
    {
        m_journal.add(QStringLiteral("window.endEditing"));
        if (pendingEdit)
            pendingEdit();
        return true;
    }
    void loadingFinished() override {}

    std::function<void()> pendingEdit; // the value being typed reaches the record
    Journal& m_journal;
    QYTabrinoLibraryPtr m_library;
    OperationQueue queue;
};

class RecordingShell : public LibraryShell
{
public:
    explicit RecordingShell(Journal& journal) : m_journal(journal) {}
    std::shared_ptr<LibraryOwner> openSession(const QYTabrinoLibraryPtr& library) override
    {
        session = std::make_shared<RecordingSession>(m_journal, library);
        library->setOwner(session);
        return session;
    }
    void showErrorAlert(const QString& message) override { alerts << message; }

    std::shared_ptr<RecordingSession> session;
    QStringList alerts;
    Journal& m_journal;
};

// An import still running when the library closes: it notices the request to stop, then saves what
// it has done (through the main thread, as imports do).
class RunningImport : public Operation
{
public:
    RunningImport(Journal& journal, std::weak_ptr<QYTabrinoLibrary> library)
        : m_journal(journal), m_library(std::move(library))
    {
    }
    std::atomic<bool> started{false};
    QString uid;

protected:
    void main() override
    {
        started = true;
        while (!isCancelled())
            std::this_thread::yield();
        m_journal.add(QStringLiteral("import.stopping"));
        auto library = m_library.lock();
        if (!library || !library->moc())
            return;
        auto priv = library->moc()->zqPrivateMOC();
        priv->performAndWait([&] {
            DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(priv.get());
            doc->setValue(QStringLiteral("title"), QStringLiteral("imported while closing"));
            uid = doc->uid();
            // Into the main context only: the library's final save must take it to the store.
            EXPECT_TRUE(priv->save());
        });
        m_journal.add(QStringLiteral("import.saved"));
    }

private:
    Journal& m_journal;
    std::weak_ptr<QYTabrinoLibrary> m_library;
};

class LibraryCloseTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        shell = std::make_shared<RecordingShell>(journal);
        m_shellGuard.emplace(shell);
    }
    void TearDown() override
    {
        m_shellGuard.reset();
        LibraryFixture::TearDown();
    }

    // A library opened on computer A with the session the shell makes for it.
    QYTabrinoLibraryPtr openWithSession()
    {
        auto library = open(computerA);
        if (library)
            shell->openSession(library);
        return library;
    }

    Journal journal;
    std::shared_ptr<RecordingShell> shell;

private:
    std::optional<ScopedService<LibraryShell>> m_shellGuard;
};

TEST_F(LibraryCloseTest, OpeningAttachesTheModulesInOrderAndTheWindowConfiguresTheImport)
{
    auto library = openWithSession();
    ASSERT_TRUE(library);
    shell->session->showWindow();
    EXPECT_EQ(journal.events(), (QStringList{QStringLiteral("import.attach"), QStringLiteral("report.attach"),
                                             QStringLiteral("exporter.attach"), QStringLiteral("sources.attach"),
                                             QStringLiteral("window.attach"), QStringLiteral("import.configure")}));
    library->close();
}

// The parts in the order they were taken down, from the library's debug lines.
QStringList takenDown(const testsupport::LogCapture& log)
{
    return log.messagesAfter(QStringLiteral("#lib taking down "));
}

QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

TEST_F(LibraryCloseTest, OpeningBuildsThePartsInOrderAndClosingTakesThemDownInReverse)
{
    auto library = openWithSession();
    ASSERT_TRUE(library);
    shell->session->showWindow();
    const QStringList built{QStringLiteral("local server"),
                            QStringLiteral("current library"),
                            QStringLiteral("in-use lock"),
                            QStringLiteral("temporary folder"),
                            QStringLiteral("first sync observer"),
                            QStringLiteral("sync engine"),
                            QStringLiteral("store"),
                            QStringLiteral("change recording"),
                            QStringLiteral("document notifications"),
                            QStringLiteral("import"),
                            QStringLiteral("report"),
                            QStringLiteral("exporter"),
                            QStringLiteral("sources"),
                            QStringLiteral("window")};
    EXPECT_EQ(library->parts().names(), built);

    testsupport::LogCapture log;
    library->close();
    EXPECT_EQ(takenDown(log), reversed(built));
    EXPECT_TRUE(library->parts().isEmpty());
}

TEST_F(LibraryCloseTest, AFailedOpeningTakesDownWhatItHadBuiltInReverse)
{
    struct Case
    {
        const char* name;
        std::function<QString()> dataFolder; // the per-device folders
        std::function<void()> damage;
        QStringList taken;
    };
    const QString blocked = root.filePath(QStringLiteral("blocked"));
    std::optional<LibraryInUseLock> holder; // the other process's
    const QList<Case> cases{
        {"per-device folder cannot be made",
         [&] {
             QFile file(blocked);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return blocked + QStringLiteral("/data");
         },
         [] {},
         {QStringLiteral("sync engine"), QStringLiteral("first sync observer"), QStringLiteral("temporary folder"),
          QStringLiteral("in-use lock"), QStringLiteral("current library"), QStringLiteral("local server")}},
        // Another process has the library open: nothing of this computer's is touched.
        {"library open elsewhere",
         [&] { return computerA; },
         [&] {
             const auto info = readInfoFile(infoFileURL(package));
             ASSERT_TRUE(info);
             const auto folder = localStorageFolder(info->workspaceId, package, computerA);
             ASSERT_TRUE(folder);
             holder.emplace(*folder);
             ASSERT_TRUE(holder->acquire());
         },
         {QStringLiteral("current library"), QStringLiteral("local server")}},
        {"no identity file",
         [&] { return computerA; },
         [&] { QFile::remove(package + QStringLiteral("/info.json")); },
         {QStringLiteral("current library"), QStringLiteral("local server")}},
        // The package is damaged last: the cases before it open it.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QYTabrinoLibrary::Options options;
        options.dataFolder = c.dataFolder();
        c.damage();
        auto library = QYTabrinoLibrary::create(options);
        testsupport::LogCapture log;
        ASSERT_FALSE(library->read(package));
        EXPECT_EQ(takenDown(log), c.taken);
        EXPECT_TRUE(library->parts().isEmpty());
        EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), nullptr);
        EXPECT_TRUE(journal.events().isEmpty());
        holder.reset();
    }
}

TEST_F(LibraryCloseTest, ClosingRecordsPendingEditsAndRunningImportsBeforeTheSyncEngineGoes)
{
    auto library = openWithSession();
    ASSERT_TRUE(library);
    shell->session->showWindow();
    const QString client = library->sync()->localClientId();
    const QString edited = addDocument(*library, QStringLiteral("before"), pdfBytes("e"));

    // A value still being typed when the library closes.
    shell->session->pendingEdit = [&] {
        document(*library, edited)->setValue(QStringLiteral("title"), QStringLiteral("typed"));
    };
    auto running = std::make_shared<RunningImport>(journal, library);
    shell->session->queue.addOperation(running);
    shell->session->queue.setSuspended(false);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return running->started.load(); }));
    const int saveToken =
        library->moc()->addObserver(ContextEvent::WillSave, [&](ManagedObjectContext&, const ChangeSet&) {
            journal.add(QStringLiteral("moc.save"));
        });
    const QString tmp = *library->getTmpFolder();
    library->duplicatesCache().findDuplicate(QByteArrayView("reserved"));

    library->close();

    const QStringList events = journal.events();
    // The final save, then the parts in reverse order: the import's save is recorded as well.
    const QStringList expected{QStringLiteral("window.endEditing"), QStringLiteral("moc.save"),
                               QStringLiteral("window.clear"),      QStringLiteral("sources.detach"),
                               QStringLiteral("exporter.detach"),   QStringLiteral("report.detach"),
                               QStringLiteral("import.stopping"),   QStringLiteral("import.saved"),
                               QStringLiteral("import.detach"),     QStringLiteral("moc.save")};
    qsizetype last = -1;
    for (const QString& event : expected) {
        const qsizetype at = events.indexOf(event, last + 1);
        EXPECT_GT(at, last) << event.toStdString() << " in " << events.join(u',').toStdString();
        last = std::max(last, at);
    }

    // Both changes reached the package, not only the per-device database.
    const QVariantList records = recordsOfClient(client);
    EXPECT_TRUE(holdsRecord(records, edited, QStringLiteral("title"), QStringLiteral("typed")));
    EXPECT_TRUE(holdsRecord(records, running->uid));

    EXPECT_EQ(QYTabrinoLibrary::currentLibraryQuietly(), nullptr);
    EXPECT_EQ(library->webserver(), nullptr);
    EXPECT_EQ(library->sync(), nullptr);
    EXPECT_FALSE(library->isOpen());
    EXPECT_EQ(library->duplicatesCache().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(tmp));
    (void)saveToken;

    // Closing twice, and closing a library that never opened, are harmless.
    library->close();
    QYTabrinoLibrary::Options options;
    QYTabrinoLibrary::create(options)->close();
}

// A running operation works with the library's parts, which go once the closing has waited for it:
// the wait ends only when the operation has ended, also beyond the time after which the log says
// that it is slow (which on a busy machine a first read of thousands of records passes).
TEST(LibraryCloseWait, ClosingWaitsForTheRunningOperationPastTheSlowMarkAndSaysSo)
{
    testsupport::LogCapture log;
    OperationQueue queue(QStringLiteral("reads"), 1);
    std::atomic<bool> started{false}, ended{false};
    testsupport::Gate mayEnd;
    queue.addOperation([&] {
        started = true;
        mayEnd.wait();
        ended = true;
    });
    queue.addOperation([&] { ADD_FAILURE() << "a queued operation ran after the closing dropped it"; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return started.load(); }));
    // The operation ends only once the log has said that the closing still waits.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (log.contains(QStringLiteral("reads still running after 20 ms")))
            mayEnd.release();
    });
    watch.start(5);
    QYTabrinoLibrary::letQueueFinish(queue, QStringLiteral("reads"), 20);
    EXPECT_TRUE(ended.load()) << "the wait ended while the operation was still running";
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_EQ(log.count(QStringLiteral("still running after")), 1);
    mayEnd.release(); // a wait that ended early leaves the operation waiting: the queue waits for it
}

TEST_F(LibraryCloseTest, SavingWithoutAWindowSavesAndClearsTheUnsavedMark)
{
    ScopedService<LibraryShell> noShell(nullptr);
    auto library = open(computerA);
    ASSERT_TRUE(library);
    DocumentSchema::zqMakeDocumentSchema(library->moc().get())
        ->setValue(QStringLiteral("title"), QStringLiteral("new"));
    library->updateChangeCount();
    ASSERT_TRUE(library->hasUnsavedChanges());
    NotificationCenter::defaultCenter().post(NOTIFICATION_shouldSaveDocument);
    EXPECT_FALSE(library->moc()->hasChanges());
    EXPECT_FALSE(library->hasUnsavedChanges());
    library->close();
}

} // namespace

namespace {

// True once no database under `folder` is open: the last connection to a store takes its
// write-ahead log and shared-memory files away as it closes.
bool noStoreOpenUnder(const QString& folder)
{
    return !QDirIterator(folder, {QStringLiteral("*-wal"), QStringLiteral("*-shm")}, QDir::Files,
                         QDirIterator::Subdirectories)
                .hasNext();
}

// Saves `count` new documents through a private context and the library's save.
void saveDocuments(QYTabrinoLibrary& library, int count, const QString& prefix)
{
    for (int done = 0; done < count; done += 500) {
        auto priv = library.moc()->zqPrivateMOC();
        priv->performAndWait([&] {
            for (int i = done; i < std::min(count, done + 500); ++i)
                DocumentSchema::zqMakeDocumentSchema(priv.get())
                    ->setValue(QStringLiteral("title"), prefix + QString::number(i));
        });
        ASSERT_TRUE(priv->zqSaveToParent());
        library.updateChangeCount();
        NotificationCenter::defaultCenter().post(NOTIFICATION_shouldSaveDocument);
    }
}

// Thousands of documents saved through the library's normal path into a copy of a library (package
// and per-device folder copied elsewhere, so the copy's first read rebuilds its store from all the
// records), then the library closed while the sync engine may still be reading and parsing, and
// further libraries opened in the same process.
TEST_F(LibraryCloseTest, ThousandsOfDocumentsSavedAroundClosingsAndCopiesAllReachTheNextComputer)
{
    ScopedService<LibraryShell> noShell(nullptr);
    {
        auto library = open(computerA);
        ASSERT_TRUE(library);
        saveDocuments(*library, 3000, QStringLiteral("first "));
        library->close();
    }
    // The close lets go of the store, but work still under way may hold it until the main loop runs
    // again (on a busy machine about one close in three here), and the database closes only then:
    // the copy waits for that, or it lists files that are gone when it reaches them.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return noStoreOpenUnder(root.filePath(QStringLiteral("a"))); }));
    const QString copy = root.filePath(QStringLiteral("copy"));
    QDir().mkpath(copy);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-a"), package, root.filePath(QStringLiteral("a")), copy}),
              0);
    package = copy + QStringLiteral("/Books.papyrant");
    const QString copiedData = copy + QStringLiteral("/a/papyrant/data");
    for (int round = 0; round < 2; ++round) {
        auto library = open(copiedData);
        ASSERT_TRUE(library);
        saveDocuments(*library, 2000, QStringLiteral("round %1 ").arg(round));
        library->close();
    }
    // Other computers' first reads parse all of them; each saves and closes while its read runs.
    for (const QString& folder : {computerB, root.filePath(QStringLiteral("c/papyrant/data"))}) {
        QYTabrinoLibrary::Options options;
        options.dataFolder = folder;
        auto other = QYTabrinoLibrary::create(options);
        ASSERT_TRUE(other->read(package));
        saveDocuments(*other, 1000, folder);
        other->close();
    }
    auto last = open(computerB);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->moc()->countForFetchRequest(FetchRequest(QStringLiteral("DocumentSchema"))).value_or(-1), 9000);
    last->close();
}

} // namespace
