/*
 * Exercises the commands a user gives on chosen documents: trash, restore, delete, clone, confirm,
 * pay, change kind, star and new entry. Each test builds DocumentCommands on the library's
 * context, passes lists of uids and checks the result twice, by the returned count and by reading
 * the records again. validate() says beforehand which commands a choice allows, and the tests hold
 * it against what the commands then do. The counts are of documents actually changed, so they can
 * be smaller than the list passed. The search for the next document to review is tested without a
 * library.
 */
#include "window/DocumentCommands.h"

#include "../library/LibraryFixture.h"

#include "foundation/DateUtils.h"
#include "library/ReferenceNumbers.h"
#include "model/ContactSchema.h"
#include "model/SettingsSchema.h"
#include "model/TagSchema.h"

namespace {

using librarytest::LibraryFixture;

// Starts with two live documents, neither in the trash nor confirmed, so that a test can change
// one and use the other to see that it was left alone.
class DocumentCommandsTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        a = addDocument(*library, QStringLiteral("Rent"), librarytest::pdfBytes("a"));
        b = addDocument(*library, QStringLiteral("Chair"), librarytest::pdfBytes("b"));
    }

    QYTabrinoLibraryPtr library;
    // The uids of "Rent" and "Chair". Tests look the records up by uid each time instead of
    // keeping pointers across commands.
    QString a, b;
};

} // namespace

// A flag is on as soon as one document of the choice can take the command. With one of two in the
// trash, both trash and restore are on; for the trashed one alone, trash is off.
TEST_F(DocumentCommandsTest, TrashRestoreAndValidation)
{
    DocumentCommands commands(library->moc().get());
    EXPECT_TRUE(commands.validate({a, b}).trash);
    EXPECT_FALSE(commands.validate({a, b}).restore);
    // An empty choice allows nothing to be cloned.
    EXPECT_FALSE(commands.validate({}).clone);

    EXPECT_EQ(commands.trash({a}), 1);
    EXPECT_TRUE(document(*library, a)->zqIsArchived());
    const DocumentCommands::Validation mixed = commands.validate({a, b});
    EXPECT_TRUE(mixed.trash && mixed.restore && mixed.deletePermanently && mixed.clone);
    EXPECT_EQ(mixed.archivedCount, 1);
    EXPECT_FALSE(commands.validate({a}).trash);

    // The second document was not in the trash, so it is passed over and not counted.
    EXPECT_EQ(commands.restore({a, b}), 1);
    EXPECT_FALSE(document(*library, a)->zqIsArchived());
}

TEST_F(DocumentCommandsTest, PermanentDeletionSparesDocumentsNotInTheTrash)
{
    DocumentCommands commands(library->moc().get());
    ASSERT_EQ(commands.trash({a}), 1);
    // A mixed choice: only the trashed document goes.
    EXPECT_EQ(commands.deletePermanently({a, b}), 1);
    // Permanent deletion leaves a record marked as deleted, which is read here with the forced
    // lookup.
    EXPECT_TRUE(BaseSchema::zqGetRecordForce<DocumentSchema>(library->moc().get(), a)->zqIsDeleted());
    ASSERT_TRUE(document(*library, b));
    EXPECT_FALSE(document(*library, b)->zqIsDeleted());
    EXPECT_FALSE(document(*library, b)->zqIsArchived());
    // On its own, too, a document outside the trash is refused: the count is 0 and no error is
    // raised.
    EXPECT_EQ(commands.deletePermanently({b}), 0);
}

TEST_F(DocumentCommandsTest, CloneMakesNewDocumentsWithTheSameContent)
{
    // A field besides the title is filled so that the test sees the content copied, not just the
    // name.
    document(*library, b)->setValue(QStringLiteral("notes"), QStringLiteral("oak"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    DocumentCommands commands(library->moc().get());
    const QStringList made = commands.clone({b});
    ASSERT_EQ(made.size(), 1);
    EXPECT_NE(made.first(), b);
    DocumentSchema* copy = document(*library, made.first());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), QStringLiteral("Chair"));
    EXPECT_EQ(copy->stringValue(QStringLiteral("notes")), QStringLiteral("oak"));
    // A uid with no document behind it is skipped and yields no copy.
    EXPECT_TRUE(commands.clone({QStringLiteral("no-such-uid")}).isEmpty());
}

TEST_F(DocumentCommandsTest, ConfirmingGivesEachUnnumberedDocumentTheNextReferenceNumber)
{
    ManagedObjectContext* moc = library->moc().get();
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc);
    settings->setValue(QStringLiteral("sShowReference"), true);
    const QString c = addDocument(*library, QStringLiteral("Desk"), librarytest::pdfBytes("c"));
    // This document has its number already, to show that confirming does not overwrite it.
    document(*library, b)->setValue(QStringLiteral("name"), QStringLiteral("R-7"));
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    // Taken before anything is numbered, as the base for the count at the end.
    const qint64 counter = ReferenceNumbers::counter(settings);
    // Asking for the next number only looks ahead and does not use it up: the first document
    // confirmed below gets this very number.
    const QString first = ReferenceNumbers::nextReferenceNumber(settings);
    ASSERT_FALSE(first.isEmpty());

    DocumentCommands commands(moc);
    EXPECT_TRUE(commands.validate({a, b}).confirm);
    EXPECT_FALSE(commands.validate({a, b}).unconfirm);
    // All three are confirmed and counted, including the one that needs no new number.
    EXPECT_EQ(commands.confirm({c, b, a}, false), 3);
    // In the order given; a document with a number keeps it; the counter moves once a number.
    EXPECT_EQ(document(*library, c)->stringValue(QStringLiteral("name")), first);
    EXPECT_EQ(document(*library, b)->stringValue(QStringLiteral("name")), QStringLiteral("R-7"));
    EXPECT_FALSE(document(*library, a)->stringValue(QStringLiteral("name")).isEmpty());
    EXPECT_NE(document(*library, a)->stringValue(QStringLiteral("name")), first);
    // Three documents but two new numbers: from a counter of 5 it would stand at 7.
    EXPECT_EQ(ReferenceNumbers::counter(settings), counter + 2);
    EXPECT_TRUE(document(*library, a)->value(QStringLiteral("confirmed")).toBool());
    // Once all are confirmed the flags change over, and only taking the confirmation back is
    // offered.
    EXPECT_FALSE(commands.validate({a, b}).confirm);
    EXPECT_TRUE(commands.validate({a}).unconfirm);
    EXPECT_EQ(commands.unconfirm({a}), 1);
    EXPECT_FALSE(document(*library, a)->value(QStringLiteral("confirmed")).toBool());
}

TEST_F(DocumentCommandsTest, PaidKeepsAPaymentDateAndTodayIsTheStartOfTheDay)
{
    // The time of 10:00 matters: paying without a given date takes over the document's date with
    // its time, unlike the later case, which is cut to the start of the day.
    const QDateTime docDate(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
    const QDateTime paidBefore(QDate(2024, 3, 20), QTime(0, 0), Qt::UTC);
    document(*library, a)->setValue(QStringLiteral("date"), docDate);
    document(*library, b)->setValue(QStringLiteral("date"), docDate);
    document(*library, b)->setValue(QStringLiteral("paymentDate"), paidBefore);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    DocumentCommands commands(library->moc().get());
    EXPECT_TRUE(commands.validate({a, b}).paid);
    EXPECT_FALSE(commands.validate({b}).paid);
    // The second document has a payment date already, so it keeps it and only the first counts.
    EXPECT_EQ(commands.markPaid({a, b}), 1);
    EXPECT_EQ(document(*library, a)->value(QStringLiteral("paymentDate")).toDateTime(), docDate);
    EXPECT_EQ(document(*library, b)->value(QStringLiteral("paymentDate")).toDateTime(), paidBefore);

    // A null value clears the payment date, which makes the document payable again.
    document(*library, a)->setValue(QStringLiteral("paymentDate"), QVariant());
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    // The moment is taken once and used for both the call and the expected value, so a run across
    // midnight cannot make them differ.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(commands.markPaid({a}, now), 1);
    EXPECT_EQ(document(*library, a)->value(QStringLiteral("paymentDate")).toDateTime(), mura::dayStart(now));

    // A plain document is no receipt and has nothing to pay; income or expense make it one again.
    EXPECT_EQ(commands.setDocument({a}), 1);
    EXPECT_FALSE(document(*library, a)->zqReadIsReceipt());
    // One call does two things here: it makes the plain document a receipt again and marks it as
    // income.
    EXPECT_EQ(commands.setCredit({a}, true), 1);
    EXPECT_TRUE(document(*library, a)->zqReadIsReceipt());
    EXPECT_TRUE(document(*library, a)->zqIsCredit());
    EXPECT_EQ(commands.toggleStar({a}), 1);
    EXPECT_TRUE(document(*library, a)->value(QStringLiteral("star")).toBool());
}

// The last argument matters for a tag only. With false, an entry made under a contact still gets
// that contact, while one made under a tag stays untagged.
TEST_F(DocumentCommandsTest, ANewEntryBelongsToTheShownCategoryOrContactAndToATagOnlyWhenAsked)
{
    ManagedObjectContext* moc = library->moc().get();
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(moc, {}, QStringLiteral("Travel"));
    auto* contact = BaseSchema::zqCreateRecord<ContactSchema>(moc, {}, QStringLiteral("Bolt"));
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    DocumentCommands commands(moc);
    using Node = DocumentCommands::Node;
    const QString inContact = commands.newEntry(Node::Contact, contact->uid(), false);
    EXPECT_EQ(document(*library, inContact)->stringValue(QStringLiteral("contact")), contact->uid());
    const QString untagged = commands.newEntry(Node::Tag, tag->uid(), false);
    EXPECT_FALSE(document(*library, untagged)->zqTagsUIDList().contains(tag->uid()));
    const QString tagged = commands.newEntry(Node::Tag, tag->uid(), true);
    EXPECT_TRUE(document(*library, tagged)->zqTagsUIDList().contains(tag->uid()));
    EXPECT_FALSE(document(*library, tagged)->value(QStringLiteral("busy")).toBool());
}

// The search begins at the given row itself, runs to the end and then wraps round to the top. It
// gives -1 when no unconfirmed row is left.
TEST(DocumentCommandsReviewTest, TheNextDocumentToReview)
{
    const struct
    {
        QVector<bool> confirmed;
        // May be -1 for no selection, which starts at the top, and may lie past the end, as in the
        // empty list.
        int from;
        int next;
    } cases[] = {
        {{true, false, true, false}, 1, 1}, // the row itself when it is still unconfirmed
        {{false, true, true, false}, 1, 3}, // below first
        {{false, true, true, true}, 2, 0},  // then from the top
        {{true, true}, 0, -1},              // all confirmed: nothing
        {{false, true}, -1, 0},             // nothing selected
        {{}, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentCommands::nextToReview(c.confirmed, c.from), c.next) << c.from;
}

// These flags depend on what the documents hold: a file to open, a web address, or source files.
TEST_F(DocumentCommandsTest, OpeningCommandsNeedWhatTheyOpen)
{
    DocumentCommands commands(library->moc().get());
    const DocumentCommands::Validation plain = commands.validate({a});
    EXPECT_TRUE(plain.openFile); // the imported PDF
    EXPECT_FALSE(plain.sourceAddress);
    EXPECT_FALSE(plain.sourceFiles);
    document(*library, b)->setValue(QStringLiteral("urlString"), QStringLiteral("https://shop.example/4711"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    // One document with an address is enough, although the other has none.
    EXPECT_TRUE(commands.validate({a, b}).sourceAddress);
    EXPECT_FALSE(commands.validate({}).openFile);
}
