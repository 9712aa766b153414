/*
 * Checks how a document refers to contacts and categories: it stores a uid as text and resolves it
 * when asked, and assignByTitle finds or creates the record for a title without linking it. The
 * last test calls assignByTitle from two child contexts on threads of their own, while the main
 * thread keeps its loop running.
 */
#include "ModelFixture.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "support/MainLoop.h"

#include <atomic>
#include <thread>

using namespace modeltest;

using Relations = ModelTest;

TEST_F(Relations, LookupByUid)
{
    DocumentSchema* d = newDocument();
    ContactSchema* contact = newRecord<ContactSchema>(u"Acme"_qs);
    d->setValue(u"contact"_qs, contact->uid());
    EXPECT_EQ(d->zqContact(), contact);
    EXPECT_EQ(d->zqContactTitle(), u"Acme"_qs);
    contact->setZqIsArchived(true);
    EXPECT_EQ(d->zqContact(), contact) << "archived records still resolve";

    d->setValue(u"category"_qs, u"nosuchuid"_qs);
    EXPECT_EQ(d->zqCategory(), nullptr);
    EXPECT_TRUE(d->zqCategoryTitle().isNull());
    EXPECT_EQ(d->stringValue(u"category"_qs), u"nosuchuid"_qs) << "a dangling uid is kept";
}

TEST_F(Relations, FindByCleanedTitle)
{
    DocumentSchema* d = newDocument();
    ContactSchema* acme = newRecord<ContactSchema>(u"acme gmbh"_qs);
    CategorySchema* accented = newRecord<CategorySchema>(u"ACMÉ GmbH"_qs);
    ContactSchema* padded = newRecord<ContactSchema>(u" Padded"_qs);
    ContactSchema* deleted = newRecord<ContactSchema>(u"Gone"_qs);
    deleted->setZqIsDeleted(true);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    // The wanted title is cleaned and then matched without regard to case, so "  ACME GmbH " finds
    // "acme gmbh". The uid passed along counts only when a record has to be created.
    EXPECT_EQ(d->assignByTitle(u"ContactSchema"_qs, u"  ACME GmbH "_qs, u"ignored"_qs), acme);
    EXPECT_EQ(acme->uid().size(), 26) << "a found record keeps its own uid";
    // The inner run of space, tab and space becomes a single space, and accents are ignored. The
    // entity name keeps the equally named contact out of the result.
    EXPECT_EQ(d->assignByTitle(u"CategorySchema"_qs, u" ACME \t GmbH "_qs), accented);
    EXPECT_EQ(d->assignByTitle(u"ContactSchema"_qs, u"   "_qs), nullptr);
    EXPECT_TRUE(d->stringValue(u"contact"_qs).isNull()) << "the document itself is not changed";

    // Only the wanted title is cleaned, so "Padded" does not meet the stored " Padded" and a new
    // record is made.
    BaseSchema* fresh = d->assignByTitle(u"ContactSchema"_qs, u"Padded"_qs);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, padded) << "stored titles are not cleaned";
    // A soft-deleted record is not brought back by its title; a new one takes the uid given here.
    BaseSchema* revived = d->assignByTitle(u"ContactSchema"_qs, u"Gone"_qs, u"newuid"_qs);
    ASSERT_TRUE(revived);
    EXPECT_NE(revived, deleted);
    EXPECT_EQ(revived->uid(), u"newuid"_qs);
    EXPECT_TRUE(revived->isInserted()) << "the main context creates without saving";
}

// From an import's child context the new record is saved in the parent at once, so sibling
// contexts see it; two children meeting the same new name make one record.
TEST_F(Relations, ChildContextsCreateInTheParent)
{
    const ManagedObjectContextPtr first = moc->zqPrivateMOC();
    const ManagedObjectContextPtr second = moc->zqPrivateMOC();
    // The main thread polls this counter while the workers raise it. The other results go into one
    // slot per worker and are read only after both joins.
    std::atomic<int> finished{0};
    QString uids[2];
    bool belongsToChild[2] = {false, false};
    auto work = [&](const ManagedObjectContextPtr& child, int slot) {
        child->performAndWait([&] {
            DocumentSchema* d = DocumentSchema::zqMakeDocumentSchema(child.get());
            BaseSchema* record = d->assignByTitle(u"CategorySchema"_qs, u"Travel"_qs);
            if (record) {
                uids[slot] = record->uid();
                belongsToChild[slot] = record->managedObjectContext() == child.get();
            }
        });
        ++finished;
    };
    std::thread a(work, first, 0);
    std::thread b(work, second, 1);
    // Pumps the main loop until both workers are done, because they may need the parent context
    // while they run; joining at once could leave each side waiting for the other.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finished.load() == 2; }));
    a.join();
    b.join();

    EXPECT_FALSE(uids[0].isEmpty());
    EXPECT_EQ(uids[0], uids[1]);
    EXPECT_TRUE(belongsToChild[0] && belongsToChild[1]);
    EXPECT_EQ(moc->zqCount(u"CategorySchema"_qs), 1);
    EXPECT_FALSE(moc->hasChanges()) << "saved in the parent";
}
