/*
 * Checks the behaviour that records of different entities share: defaults at insertion, lookup by
 * uid and title, soft deletion, the primitive setters and the default document type. Records are
 * made in the fixture's context moc and changed through their setters, with a save where a test
 * needs stored data. Lookups are compared by pointer, because the context answers with the very
 * object that was made earlier. Deletion is a flag here, so a deleted record can still be fetched
 * by force and restored.
 */
#include "ModelFixture.h"

#include "foundation/Localization.h"
#include "model/CategorySchema.h"
#include "model/ContactSchema.h"
#include "model/DocumentTypeSchema.h"
#include "model/SourceSchema.h"
#include "model/TagSchema.h"
#include "support/LogCapture.h"

using namespace modeltest;

using RecordBase = ModelTest;

TEST_F(RecordBase, InsertDefaults)
{
    // Taken one second early, so that a creation date stored with less precision still compares as
    // not earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    TagSchema* tag = newRecord<TagSchema>();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->uid().size(), 26);
    EXPECT_EQ(tag->flagValue(u"deleted_"_qs), false);
    EXPECT_EQ(tag->flagValue(u"archived"_qs), false);
    EXPECT_EQ(tag->title(), u""_qs);
    // QString treats null and empty as equal, so the comparison above cannot tell them apart; this
    // one requires the title to be a real, empty text.
    EXPECT_FALSE(tag->title().isNull());
    EXPECT_GE(tag->dateValue(u"dateCreated"_qs), before);
    // A new record carries zero milliseconds as its update date, not its creation time.
    EXPECT_EQ(tag->dateValue(u"dateUpdated"_qs).toMSecsSinceEpoch(), 0);

    // Set ahead of the insert so that the new document receives it as its currency.
    workspace->setDefaultCurrency(u"EUR"_qs);
    DocumentSchema* document = newDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->zqCurrencyCode(), u"EUR"_qs);
    for (const char16_t* key : {u"busy", u"archived", u"star", u"credit", u"confirmed", u"ocr", u"deleted_"})
        EXPECT_EQ(document->flagValue(QString::fromUtf16(key)), false) << QString::fromUtf16(key).toStdString();

    SourceSchema* source = newRecord<SourceSchema>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->stringValue(u"did"_qs), sync->device);

    // Values given at the insert stand; the defaults fill in the rest.
    auto* given = dynamic_cast<TagSchema*>(
        moc->insertNewObject(u"TagSchema"_qs, {{u"uid"_qs, u"known"_qs}, {u"title"_qs, u"Travel"_qs}}));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->uid(), u"known"_qs);
    EXPECT_EQ(given->title(), u"Travel"_qs);
    EXPECT_EQ(given->flagValue(u"deleted_"_qs), false);
    EXPECT_GE(given->dateValue(u"dateCreated"_qs), before);
}

TEST_F(RecordBase, CreateWithAndWithoutUidAndTitle)
{
    ContactSchema* fresh = newRecord<ContactSchema>();
    ContactSchema* given = newRecord<ContactSchema>(u"Acme"_qs, u"fixeduid"_qs);
    ASSERT_TRUE(fresh && given);
    EXPECT_EQ(fresh->uid().size(), 26);
    EXPECT_EQ(fresh->title(), u""_qs);
    EXPECT_EQ(given->uid(), u"fixeduid"_qs);
    EXPECT_EQ(given->title(), u"Acme"_qs);
    EXPECT_EQ(BaseSchema::zqGetRecord<ContactSchema>(moc.get(), u"fixeduid"_qs), given);
    // A lookup on the base class finds records of every entity.
    EXPECT_EQ(BaseSchema::zqGetRecord<BaseSchema>(moc.get(), u"fixeduid"_qs), given);
    // The class decides the entity.
    EXPECT_EQ(BaseSchema::zqGetRecord<CategorySchema>(moc.get(), u"fixeduid"_qs), nullptr);
    // A null context or a null uid is answered with no record.
    EXPECT_EQ(BaseSchema::zqGetRecord<ContactSchema>(nullptr, u"fixeduid"_qs), nullptr);
    EXPECT_EQ(BaseSchema::zqGetRecord<ContactSchema>(moc.get(), QString()), nullptr);
}

TEST_F(RecordBase, SoftDeletedRecordsOnlyFoundByForcedLookup)
{
    TagSchema* tag = newRecord<TagSchema>(u"Travel"_qs, u"tag1"_qs);
    tag->setZqIsDeleted(true);
    EXPECT_TRUE(tag->zqIsDeleted());
    // Deleting also makes the record read as archived, and restoring takes both away. Archiving
    // alone does not delete, so the last lookup still finds the record.
    EXPECT_TRUE(tag->zqIsArchived());
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    // The plain lookup and the title lookup pass over a deleted record, while the forced one
    // returns the same object.
    EXPECT_EQ(BaseSchema::zqGetRecord<TagSchema>(moc.get(), u"tag1"_qs), nullptr);
    EXPECT_EQ(BaseSchema::zqGetRecordForce<TagSchema>(moc.get(), u"tag1"_qs), tag);
    EXPECT_EQ(BaseSchema::recordWithTitle<TagSchema>(moc.get(), u"travel"_qs), nullptr);

    tag->setZqIsDeleted(false);
    EXPECT_FALSE(tag->zqIsDeleted());
    EXPECT_FALSE(tag->zqIsArchived());
    tag->setZqIsArchived(true);
    EXPECT_FALSE(tag->zqIsDeleted());
    EXPECT_EQ(BaseSchema::zqGetRecord<TagSchema>(moc.get(), u"tag1"_qs), tag);
}

TEST_F(RecordBase, TitleLookupIgnoresCaseAndDiacritics)
{
    CategorySchema* cafe = newRecord<CategorySchema>(u"Café"_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    EXPECT_EQ(BaseSchema::recordWithTitle<CategorySchema>(moc.get(), u"cafe"_qs), cafe);
    EXPECT_EQ(BaseSchema::recordWithTitle<CategorySchema>(moc.get(), u"CAFÉ"_qs), cafe);
    // The whole title has to match: "cafes" begins with the stored title once case and accent are
    // ignored, yet finds nothing.
    EXPECT_EQ(BaseSchema::recordWithTitle<CategorySchema>(moc.get(), u"cafes"_qs), nullptr);
}

TEST_F(RecordBase, PrimitiveSetters)
{
    TagSchema* tag = newRecord<TagSchema>(u"Old"_qs);
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    int notified = 0;
    tag->addObserver(u"title"_qs, [&](ManagedObject&, const QString&) { ++notified; });

    // The returned true says that the entity knows the key, not that anything changed; an equal
    // value gives true without a notification.
    EXPECT_TRUE(tag->zqSetKVOPrimitiveValue(u"Old"_qs, u"title"_qs));
    EXPECT_EQ(notified, 0) << "an equal value is no change";
    EXPECT_TRUE(tag->zqSetKVOPrimitiveValue(u"New"_qs, u"title"_qs));
    EXPECT_EQ(notified, 1);
    // The silent setter stores the value without calling observers, so the count stays at 1.
    EXPECT_TRUE(tag->zqSetSilentPrimitiveValue(u"Quiet"_qs, u"title"_qs));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(tag->title(), u"Quiet"_qs);
    EXPECT_TRUE(tag->hasChanges()) << "a silent change is still saved";

    // Both setters refuse an unknown key with the same text but at different levels: Warning from
    // the notifying one, Info from the silent one.
    testsupport::LogCapture log;
    EXPECT_FALSE(tag->zqSetKVOPrimitiveValue(u"x"_qs, u"gross"_qs));
    EXPECT_TRUE(log.contains(u"Warning: Key 'gross' is not supported by entity 'TagSchema'"_qs, MuraLog::Warning));
    EXPECT_FALSE(tag->zqSetSilentPrimitiveValue(u"x"_qs, u"gross"_qs));
    EXPECT_TRUE(log.contains(u"Warning: Key 'gross' is not supported by entity 'TagSchema'"_qs, MuraLog::Info));
}

// Deleting a contact or category takes it off every document, deleted ones too; restoring it
// leaves documents linked meanwhile alone.
TEST_F(RecordBase, ContactAndCategoryDeletionCascade)
{
    ContactSchema* contact = newRecord<ContactSchema>(u"Acme"_qs);
    CategorySchema* category = newRecord<CategorySchema>(u"Office"_qs);
    DocumentSchema* live = newDocument();
    DocumentSchema* deleted = newDocument();
    DocumentSchema* other = newDocument();
    for (DocumentSchema* d : {live, deleted}) {
        d->setValue(u"contact"_qs, contact->uid());
        d->setValue(u"category"_qs, category->uid());
    }
    // This uid belongs to no record made here; it shows that only links to the deleted contact are
    // cleared.
    other->setValue(u"contact"_qs, u"someoneelse"_qs);
    // Ordinary lookups skip a deleted document, but the cascade has to reach it as well, or
    // restoring it would bring back a link to a deleted contact.
    deleted->setZqIsDeleted(true);
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    contact->setZqIsDeleted(true);
    EXPECT_TRUE(live->stringValue(u"contact"_qs).isNull());
    EXPECT_TRUE(deleted->stringValue(u"contact"_qs).isNull());
    EXPECT_EQ(other->stringValue(u"contact"_qs), u"someoneelse"_qs);
    // Deleting the contact clears the contact link only; the category link waits for the
    // category's own deletion.
    EXPECT_EQ(live->stringValue(u"category"_qs), category->uid());

    category->setZqIsDeleted(true);
    EXPECT_TRUE(live->stringValue(u"category"_qs).isNull());
    EXPECT_TRUE(deleted->stringValue(u"category"_qs).isNull());

    // Links the document while the contact is still deleted. The restore must not run the clearing
    // again, or this new link would be lost.
    live->setValue(u"contact"_qs, contact->uid());
    contact->setZqIsDeleted(false);
    EXPECT_EQ(live->stringValue(u"contact"_qs), contact->uid());
    EXPECT_FALSE(contact->zqIsArchived());
}

TEST_F(RecordBase, DefaultDocumentTypeIsMadeOnce)
{
    DocumentTypeSchema* first = DocumentTypeSchema::zqDefault(moc.get());
    // Has to find the record that the first call made, although that one is not saved yet. Its uid
    // is a fixed text of 32 characters, unlike the generated ones of 26.
    DocumentTypeSchema* second = DocumentTypeSchema::zqDefault(moc.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->uid(), u"d0c5d0c5d0c5d0c5d0c5d0c5d0c5d0c5"_qs);
    EXPECT_EQ(first->stringValue(u"name"_qs), u"document"_qs);
    EXPECT_EQ(first->title(), lc(u"documenttype.default"_qs));
    EXPECT_TRUE(first->isInserted()) << "not saved by the lookup";
    EXPECT_EQ(moc->zqCount(u"DocumentTypeSchema"_qs), 1);
}
