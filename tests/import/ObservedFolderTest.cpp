#include "ImportFixture.h"

#include "import/folders/DirectoryObserver.h"

#include "model/SourceSchema.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include "support/ManualClock.h"
#include "support/TestFolders.h"

#include <QTemporaryDir>

using namespace importtest;
using namespace std::chrono_literals;

namespace {

class ObservedFolderTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        shell->clock = clock;
    }

    // Lets the observer see what happened in the folders, then time pass.
    void letSettle()
    {
        testsupport::pumpFor(50);
        // The file settles, is checked, and the report waits its second.
        for (int i = 0; i < 6; ++i)
            clock->advance(600ms);
        waitForQueue();
    }

    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
};

} // namespace

TEST(ObservedFolderPaths, HiddenPaths)
{
    struct Case
    {
        const char* path;
        bool hidden;
    };
    const Case cases[] = {
        {"/home/a/Scans/.DS_Store", true},
        {"/home/a/Scans/.git/x.pdf", true},
        {"/home/a/Scans/x.pdf", false},
        {"/home/a/.scans/1/2/3/4/5/6/7/8/x.pdf", true},    // the tenth name from the file
        {"/home/.a/scans/1/2/3/4/5/6/7/8/9/x.pdf", false}, // beyond the tenth
        {"/.", false},                                     // shorter than 3 characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(QYSources::isHiddenPath(QString::fromLatin1(c.path)), c.hidden) << c.path;
}

// A file written slowly, in several rounds, is imported once, after its last write, with all of
// its bytes; with "delete after import" it goes to the trash only once the library holds it.
TEST_F(ObservedFolderTest, SlowWriterIsImportedOnceAfterTheLastWrite)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString inbox = QDir(folder).filePath(QStringLiteral("scans"));
    QDir().mkpath(inbox);
    shell->sources->newSource(inbox);
    auto* source = dynamic_cast<SourceSchema*>(library->moc()->zqFetch(QStringLiteral("SourceSchema")).value(0));
    ASSERT_TRUE(source);
    source->setValue(QStringLiteral("deleteAfterImport"), true);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    waitForQueue();
    ASSERT_TRUE(shell->sources->folderObserver());

    const QByteArray pdf = textPDF("Rechnung 77 Betrag 7.00");
    const QString path = inbox + QStringLiteral("/scan.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf.left(100));
    file.flush();
    letSettle(); // still open: nothing happens
    EXPECT_TRUE(documents(*library).isEmpty());
    // A whole first version, closed, then rewritten before it settled: the wait starts over and
    // only the last version is imported.
    file.write(pdf.mid(100));
    file.close();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return shell->sources->folderObserver()->pendingCount() == 1; }));
    clock->advance(500ms);
    const QByteArray final = textPDF("Rechnung 78 Betrag 8.00");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(final);
    file.close();
    letSettle();

    const auto docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->zqAssetData(), final);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !QFileInfo::exists(path); }));
    EXPECT_TRUE(QFileInfo::exists(testsupport::TestFolders::trashFolder() + QStringLiteral("/scan.pdf")));
    library->close();
}

// Every file of a report goes to the observed folder that holds it most closely; a folder whose
// name only begins like another's takes nothing of it.
TEST_F(ObservedFolderTest, FilesGoToTheirLongestMatchingSource)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QString outer = QDir(folder).filePath(QStringLiteral("scans"));
    const QString inner = outer + QStringLiteral("/inner");
    const QString other = QDir(folder).filePath(QStringLiteral("other"));
    for (const QString& path : {outer, inner, other})
        QDir().mkpath(path);
    for (const QString& path : {outer, inner, other})
        shell->sources->newSource(path);
    waitForQueue();
    const QStringList files{writeFile(QStringLiteral("scans/a.pdf"), textPDF("A")),
                            writeFile(QStringLiteral("scans/inner/b.pdf"), textPDF("B")),
                            writeFile(QStringLiteral("other/c.pdf"), textPDF("C")),
                            writeFile(QStringLiteral("scans2/d.pdf"), textPDF("D"))};
    QMap<QString, QString> sourceOfTitle;
    const int token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_didImportItem, nullptr, [&](const Notification& n) {
            const auto map = n.value.toMap();
            auto session = map.value(QStringLiteral("session")).value<QYImportSessionPtr>();
            auto* doc = document(*library, map.value(QStringLiteral("docUID")).toString());
            if (session && doc)
                sourceOfTitle.insert(doc->title(), session->sourceID);
        });
    shell->sources->handleReport(files);
    clock->advance(1100ms);
    waitForQueue();
    NotificationCenter::defaultCenter().removeObserver(token);
    auto uidOf = [&](const QString& path) {
        for (ManagedObject* record : library->moc()->zqFetch(QStringLiteral("SourceSchema")))
            if (record->value(QStringLiteral("folderPath")).toString() == path)
                return record->value(QStringLiteral("uid")).toString();
        return QString();
    };
    EXPECT_EQ(sourceOfTitle.value(QStringLiteral("a.pdf")), uidOf(outer));
    EXPECT_EQ(sourceOfTitle.value(QStringLiteral("b.pdf")), uidOf(inner));
    EXPECT_EQ(sourceOfTitle.value(QStringLiteral("c.pdf")), uidOf(other));
    EXPECT_FALSE(sourceOfTitle.contains(QStringLiteral("d.pdf")));
    library->close();
}

// A source record that names this computer but was not set up here (it came with the library)
// is observed only once the user confirms it on this computer.
TEST_F(ObservedFolderTest, SourceFromElsewhereIsObservedOnlyWhenConfirmed)
{
    const QString inbox = QDir(folder).filePath(QStringLiteral("arrived"));
    QDir().mkpath(inbox);
    writeFile(QStringLiteral("arrived/x.pdf"), textPDF("X"));
    for (const bool confirm : {false, true}) {
        questions->confirmFolders = confirm;
        auto library = open(computerA);
        ASSERT_TRUE(library);
        if (!confirm) {
            auto* source = library->moc()->insertNewObject<SourceSchema>(QStringLiteral("SourceSchema"));
            source->setValue(QStringLiteral("title"), QStringLiteral("arrived"));
            source->setValue(QStringLiteral("folderPath"), inbox);
            source->setValue(QStringLiteral("deleteAfterImport"), true);
            ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
        }
        shell->module->configure();
        shell->module->kickOffImports();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return questions->confirmations > (confirm ? 1 : 0); }));
        waitForQueue();
        EXPECT_EQ(shell->sources->observedFoldersCount(), confirm ? 1 : 0);
        EXPECT_EQ(documents(*library).size(), confirm ? 1 : 0);
        library->close();
    }
}

// An observed folder that is gone is asked about at every start. Kept, the record stays and is
// asked about again; removed, the record is deleted and saved, and nobody asks again.
TEST_F(ObservedFolderTest, MissingFolderIsAskedAboutAtEveryStartUntilRemoved)
{
    using Answer = ImportQuestions::MissingFolderAnswer;
    for (const Answer answer : {Answer::keep, Answer::removeTracker}) {
        const bool keep = answer == Answer::keep;
        SCOPED_TRACE(keep ? "keep" : "remove");
        const QString gone = QDir(folder).filePath(keep ? QStringLiteral("kept") : QStringLiteral("removed"));
        QDir().mkpath(gone);
        {
            auto library = openWithImport();
            ASSERT_TRUE(library);
            shell->sources->newSource(gone);
            waitForQueue();
            library->close();
        }
        ASSERT_TRUE(QDir(gone).removeRecursively());
        questions->missingFolderAnswer = answer;
        questions->missingFolders.clear();
        for (int start = 1; start <= 2; ++start) {
            auto library = openWithImport();
            ASSERT_TRUE(library);
            ASSERT_TRUE(testsupport::pumpUntil(
                [&] { return shell->module->importQueue()->maxConcurrentOperationCount() > 1; }));
            testsupport::pumpFor(100);
            const int expected = keep ? start : 1;
            // The folder of the round before is still kept and asked about too.
            EXPECT_EQ(questions->missingFolders.count(gone), expected) << start;
            const auto sources = library->moc()->zqFetch(
                QStringLiteral("SourceSchema"), Predicate::withFormat(QStringLiteral("folderPath == %@"), gone));
            ASSERT_EQ(sources.size(), 1);
            EXPECT_EQ(static_cast<SourceSchema*>(sources.first())->zqIsDeleted(), !keep);
            EXPECT_FALSE(library->moc()->hasChanges());
            // Made on this computer, the source stays confirmed from one start to the next.
            EXPECT_EQ(questions->confirmations, 0);
            library->close();
        }
    }
}

// A folder observed outside the home folder imports the files that are in it already.
TEST_F(ObservedFolderTest, AFolderOutsideTheHomeFolderImportsWhatIsInItWhenObserved)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    QTemporaryDir share(QFileInfo(QDir::homePath()).path() + QStringLiteral("/papyrant-share-XXXXXX"));
    ASSERT_TRUE(share.isValid());
    QFile file(share.filePath(QStringLiteral("old.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(textPDF("Rechnung 9 Betrag 9.00"));
    file.close();
    shell->sources->newSource(share.path());
    waitForQueue();
    const auto docs = documents(*library);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first()->zqGross(), Decimal::fromString(u"9.00"));
    library->close();
}
