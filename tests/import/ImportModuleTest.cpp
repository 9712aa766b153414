#include "ImportFixture.h"

#include "import/ImportBatchEnd.h"
#include "import/ImportNotifier.h"
#include "import/QYImportOperation.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/QYUndoManager.h"

#include <QImage>

using namespace importtest;

namespace {

class RecordingNotifier : public ImportNotifier
{
public:
    void deliver(const ImportNotificationContent& content) override { delivered.append(content); }
    QList<ImportNotificationContent> delivered;
};

class ImportModuleTest : public ImportFixture
{
protected:
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    ScopedService<ImportNotifier> notifierGuard{notifier};
};

} // namespace

TEST(ImportModuleWidth, WidenedQueueRunsAtLeastEight)
{
    EXPECT_EQ(QYImport::widenedWidth(2), 8);
    EXPECT_EQ(QYImport::widenedWidth(8), 8);
    EXPECT_EQ(QYImport::widenedWidth(16), 16);
}

// Jobs wait until the window is ready; the first job of the configuration then widens the queue.
TEST_F(ImportModuleTest, QueueWaitsForTheWindowAndIsWidenedOnce)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    shell->module->processorCount = 12;
    const QString path = writeFile(QStringLiteral("early.pdf"), textPDF("Rechnung 1 Betrag 1.00"));
    shell->module->configure();
    shell->module->addImportWithUrls({QUrl::fromLocalFile(path)}, {});
    testsupport::pumpFor(100);
    EXPECT_TRUE(documents(*library).isEmpty());
    EXPECT_EQ(shell->module->importQueue()->maxConcurrentOperationCount(), 1);
    shell->module->kickOffImports();
    shell->module->kickOffImports();
    waitForQueue();
    EXPECT_EQ(documents(*library).size(), 1);
    EXPECT_EQ(shell->module->importQueue()->maxConcurrentOperationCount(), 12);
    library->close();
}

// The job count 3, 2, 5, 1, 0 reports (value, max) = (0,3), (1,3), (0,5), (4,5), (0,0); the long
// undo group is open exactly while jobs are queued.
TEST_F(ImportModuleTest, ProgressAndUndoGroupFollowTheJobCount)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    waitForQueue();
    QList<QPair<qint64, qint64>> reported;
    const int token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldUpdateProgressUI, nullptr, [&](const Notification& n) {
            const auto map = n.value.toMap();
            reported.append(
                {map.value(QStringLiteral("value")).toLongLong(), map.value(QStringLiteral("max")).toLongLong()});
        });
    auto* undo = dynamic_cast<QYUndoManager*>(library->moc()->undoManager());
    ASSERT_TRUE(undo);
    QList<bool> groupOpen;
    for (const qint64 count : {3, 2, 5, 1, 0}) {
        shell->module->updateOperationCount(count);
        groupOpen.append(undo->isLongGroupActive());
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(reported, (QList<QPair<qint64, qint64>>{{0, 3}, {1, 3}, {0, 5}, {4, 5}, {0, 0}}));
    EXPECT_EQ(groupOpen, (QList<bool>{true, true, true, true, false}));
    library->close();
}

// Stopping a document's analysis cancels only the first queued operation that updates it.
TEST_F(ImportModuleTest, StopAnalyzeCancelsTheFirstOperationOfTheDocument)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    const QString uid = addDocument(*library, QStringLiteral("Doc"), textPDF("Doc"));
    const QString path = writeFile(QStringLiteral("new.pdf"), textPDF("Rechnung 2 Betrag 2.00"));
    auto session = std::make_shared<QYImportSession>();
    shell->module->addImportWithUrl(QUrl::fromLocalFile(path), session, uid);
    shell->module->addImportWithUrl(QUrl::fromLocalFile(path), session, uid);
    EXPECT_TRUE(shell->module->stopAnalyzeOperationForPosition(uid));
    EXPECT_FALSE(shell->module->stopAnalyzeOperationForPosition(QStringLiteral("other")));
    shell->module->configure();
    shell->module->kickOffImports();
    waitForQueue();
    // The second operation ran: the document has the new file, and it was not deleted.
    auto* doc = document(*library, uid);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqAssetData(), QByteArray(textPDF("Rechnung 2 Betrag 2.00")));
    // An update keeps the document's values, so the script that would find new ones is not run.
    EXPECT_EQ(features->calls, 0);
    EXPECT_EQ(features->textReadings, 1);
    library->close();
}

// A failed update never deletes the document it was to update.
TEST_F(ImportModuleTest, FailedUpdateKeepsTheDocument)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    const QByteArray original = textPDF("Doc");
    const QString uid = addDocument(*library, QStringLiteral("Doc"), original);
    const QString path = writeFile(QStringLiteral("broken.pdf"), "not a pdf");
    auto session = std::make_shared<QYImportSession>();
    shell->module->addImportWithUrl(QUrl::fromLocalFile(path), session, uid);
    waitForQueue();
    auto* doc = document(*library, uid);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->zqAssetData(), original);
    EXPECT_FALSE(doc->flagValue(QStringLiteral("busy")).value_or(true));
    EXPECT_EQ(session->errorMessages(), QStringList{QStringLiteral("Doc: Unsupported file type")});
    library->close();
}

// The end of a command's batch: a notification naming the one document it imported, or the
// count; an observed-folder batch that imported nothing tells nothing. It comes after every job.
TEST_F(ImportModuleTest, CompletionNotificationComesAfterTheBatch)
{
    auto library = openWithImport();
    ASSERT_TRUE(library);
    auto session = std::make_shared<QYImportSession>();
    session->userNotify = true;
    session->completionOperation = shell->module->defaultCompletionOperation(session);
    shell->module->addImport(textPDF("Rechnung 5 Betrag 5.00"), QStringLiteral("com.adobe.pdf"), session);
    session->completionOperation.reset();
    waitForQueue();
    // The thumbnail is drawn off the main thread; the notification follows it.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notifier->delivered.size() == 1; }));
    EXPECT_EQ(notifier->delivered.first().uid, session->importedUIDs().value(0));
    EXPECT_FALSE(notifier->delivered.first().uid.isEmpty());
    // Its thumbnail lies in a folder only this user can enter.
    const QString image = notifier->delivered.first().imagePath;
    ASSERT_FALSE(image.isEmpty());
    EXPECT_TRUE(QImage(image).width() > 0);
    EXPECT_EQ(QFileInfo(QFileInfo(image).path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    auto three = std::make_shared<QYImportSession>();
    three->userNotify = true;
    three->completionOperation = shell->module->defaultCompletionOperation(three);
    for (int i = 0; i < 3; ++i)
        shell->module->addImport(textPDF("Rechnung 6" + QByteArray::number(i)), QStringLiteral("com.adobe.pdf"), three);
    three->completionOperation.reset();
    waitForQueue();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return notifier->delivered.size() == 2; }));
    EXPECT_EQ(notifier->delivered.last().title, QStringLiteral("3 receipts imported"));

    auto observed = std::make_shared<QYImportSession>();
    observed->sourceID = QStringLiteral("src");
    observed->completionOperation = shell->module->defaultCompletionOperation(observed);
    shell->module->addImport(QByteArray("x"), QStringLiteral("com.adobe.pdf"), observed);
    observed->completionOperation.reset();
    waitForQueue();
    EXPECT_EQ(notifier->delivered.size(), 2);

    shell->module->addImport(QByteArray(), QStringLiteral("com.adobe.pdf"), observed);
    EXPECT_EQ(shell->module->importQueue()->operationCount(), 0);
    library->close();
}
