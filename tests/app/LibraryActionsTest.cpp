/*
 * Checks the library's commands against an open session: importing exported invoices, extending
 * the search, making an entry, emptying the trash and describing the contents. The fixture opens a
 * session on the library set up by its base class, and each test builds a LibraryActions on that
 * session and calls it directly, without a window. Results are read back from the managed object
 * context, the session, the notifications or the recorded alerts.
 */
#include "AppLibraryFixture.h"

#include "app/LibraryActions.h"
#include "app/LibrarySession.h"

#include "import/QYImport.h"

#include "model/ContactSchema.h"

#include "foundation/ErrorAlert.h"
#include "foundation/OperationQueue.h"
#include "foundation/ScopedService.h"

#include <QFile>

#include "foundation/Notifications.h"

namespace {

using apptest::AppLibraryFixture;

class LibraryActionsTest : public AppLibraryFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first because the session is opened on the library it provides.
        AppLibraryFixture::SetUp();
        LibrarySession::Modules modules;
        modules.importSteps = ImportSteps{};
        session = LibrarySession::open(library, std::move(modules));
    }
    void TearDown() override
    {
        // The session was opened on the library, so it is let go before the base class takes the
        // library down.
        session.reset();
        AppLibraryFixture::TearDown();
    }

    std::shared_ptr<LibrarySession> session;
};

// Collects the alert texts in place of showing them, so that a test can compare them.
class RecordingAlerts : public ErrorAlertPresenter
{
public:
    void showErrorAlert(const UserError& error) override { messages << error.message; }
    QStringList messages;
};

// A file of exported invoices imported twice gives one document per invoice, with the amounts of
// the second file; a file that holds no invoices is told to the user.
TEST_F(LibraryActionsTest, ExportedInvoicesImportedTwiceStayOneDocumentEach)
{
    // The import queue has to be configured and released before the first file, or the wait in
    // importFile could run out.
    session->import()->configure();
    session->import()->kickOffImports();
    // Writes the export to the same path each time, replacing the old content, and imports it.
    // Only the first invoice carries an amount, and this is what changes between the two calls.
    auto importFile = [&](const QString& gross) {
        const QString path = root.filePath(QStringLiteral("sent.tabrino-import"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
  <dict><key>uid</key><string>gt-a</string><key>name</key><string>Invoice A</string>
    <key>grossAsString</key><string>)"
                   + gross.toUtf8() + R"(</string></dict>
  <dict><key>uid</key><string>gt-b</string><key>name</key><string>Invoice B</string></dict>
</array></plist>)");
        file.close();
        LibraryActions(session).importGrandTotalFile(path);
        // An empty queue alone is not enough: on the second call the document already exists with
        // 10.00, so only the amount 12.50 shows that the new file was applied.
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(moc(), QStringLiteral("gt-a"));
            return session->import()->importQueue()->operationCount() == 0 && doc
                   && doc->zqGross() == Decimal::fromString(gross);
        }));
    };
    importFile(QStringLiteral("10.00"));
    importFile(QStringLiteral("12.50"));
    // Two files with two invoices each would give four documents if the uids were not matched.
    // Records marked as deleted are left out of the count.
    EXPECT_EQ(moc()->zqCount(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("deleted_ <> TRUE"))),
              2);

    auto alerts = std::make_shared<RecordingAlerts>();
    ScopedService<ErrorAlertPresenter> alertsGuard(alerts);
    const QString empty = root.filePath(QStringLiteral("empty.tabrino-import"));
    {
        // The block closes the file, leaving it with no bytes, before it is imported.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LibraryActions(session).importGrandTotalFile(empty);
    EXPECT_EQ(alerts->messages, QStringList{QStringLiteral("Did not receive data from GrandTotal")});
}

TEST_F(LibraryActionsTest, SearchTermsAreAppended)
{
    LibraryActions actions(session);
    actions.doAddSearchTerm(QStringLiteral("abc"));
    EXPECT_EQ(session->searchString(), QStringLiteral("abc"));
    // A space is put between the old text and the new term, but none before the first: "abc", then
    // "abc def".
    actions.doAddSearchTerm(QStringLiteral("def"));
    EXPECT_EQ(session->searchString(), QStringLiteral("abc def"));
}

TEST_F(LibraryActionsTest, ANewEntryIsDatedSavedAndSelected)
{
    QString selected;
    // Registered before the entry is made, since the notification is sent while doNewEntry runs.
    // The handler writes to a local variable, so it is removed before the test ends.
    const int token = NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_shouldSelectDocumentByUID, nullptr, [&](const Notification& n) { selected = n.value.toString(); });
    // One second earlier than now, which leaves room for a stored date that has lost its fraction
    // of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    LibraryActions actions(session);
    const QString uid = actions.doNewEntry();
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_FALSE(uid.isEmpty());
    EXPECT_EQ(selected, uid);
    DocumentSchema* document = BaseSchema::zqGetRecord<DocumentSchema>(moc(), uid);
    ASSERT_TRUE(document);
    EXPECT_GE(document->dateValue(QStringLiteral("date")), before);
    EXPECT_GE(document->dateValue(QStringLiteral("importGroupDate")), before);
    EXPECT_EQ(document->flagValue(QStringLiteral("busy")), false);
    // With no changes pending, the new entry has already been saved by the command itself.
    EXPECT_FALSE(moc()->hasChanges());
}

TEST_F(LibraryActionsTest, EmptyingTheTrashDeletesOnlyWhatIsInIt)
{
    addDocument({QStringLiteral("kept"), {}, {}, false, false, false, false});
    // The sixth value puts this document in the trash; it is the only difference from the one
    // above apart from the name.
    addDocument({QStringLiteral("trashed"), {}, {}, false, false, true, false});
    LibraryActions actions(session);
    EXPECT_EQ(actions.trashCount(), 1);
    actions.doTrashDeletePermanentlyAll(false); // cancelled
    EXPECT_EQ(actions.trashCount(), 1);
    actions.doTrashDeletePermanentlyAll(true);
    EXPECT_EQ(actions.trashCount(), 0);
    // The record is not removed from the store: it leaves the trash count but stays as a row
    // marked deleted_. The count of one also shows that the kept document was not marked.
    EXPECT_EQ(moc()->zqCount(QStringLiteral("DocumentSchema"), Predicate::parse(QStringLiteral("deleted_ == TRUE"))),
              1);
    EXPECT_FALSE(library->hasUnsavedChanges());
}

TEST_F(LibraryActionsTest, TheDescriptionCountsEveryRecord)
{
    addDocument({QStringLiteral("a"), {}, {}, false, false, false, false});
    addDocument({QStringLiteral("b"), {}, {}, false, false, false, false});
    // Differs from the others in its last flag and must still be counted, which gives docs=3.
    addDocument({QStringLiteral("c"), {}, {}, false, false, false, true});
    BaseSchema::zqCreateRecord<ContactSchema>(moc(), {}, QStringLiteral("Ada"));
    BaseSchema::zqCreateRecord<ContactSchema>(moc(), {}, QStringLiteral("Bob"));
    BaseSchema::zqCreateRecord<TagSchema>(moc(), {}, QStringLiteral("t"));
    ASSERT_TRUE(moc()->zqSaveAndHandleError());
    EXPECT_EQ(LibraryActions(session).description(),
              QStringLiteral("<QYTabrinoLibrary docs=3 contacts=2 categories=0 tags=1>"));
    // Without a session there is nothing to count, so only the name is given.
    EXPECT_EQ(LibraryActions(nullptr).description(), QStringLiteral("<QYTabrinoLibrary>"));
}

} // namespace
