#include "StoreFixture.h"

#include "store/FetchRequest.h"

namespace {

// A second store on the file of the first, as a second process on the same database would open
// it: both count keys from what the file held when they opened, so the first new record of each
// gets the same key, one a document here, the other a contact there.
class TwoStoresOneFile : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        auto opened = PersistentStore::open(dbPath(), model);
        ASSERT_TRUE(opened) << opened.error().description.toStdString();
        other = *opened;
        otherMain = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, other);

        ManagedObject* document = insertDoc(otherMain, QStringLiteral("doc-1"), QStringLiteral("written elsewhere"));
        ASSERT_TRUE(otherMain->save());
        contact = main->insertNewObject(QStringLiteral("ContactSchema"));
        contact->setValue(QStringLiteral("uid"), QStringLiteral("contact-1"));
        contact->setValue(QStringLiteral("iban"), QStringLiteral("DE02120300000000202051"));
        ASSERT_TRUE(main->save());
        key = contact->objectID().key();
        ASSERT_EQ(document->objectID().key(), key); // what the rest of the test is about
        documentEntity = model->entity(QStringLiteral("DocumentSchema"));
    }

    // The contact as the main context holds it: its own values, nothing of the document's.
    void expectContactUntouched()
    {
        EXPECT_EQ(contact->entity().name(), QStringLiteral("ContactSchema"));
        EXPECT_EQ(contact->value(QStringLiteral("uid")), QStringLiteral("contact-1"));
        EXPECT_EQ(contact->value(QStringLiteral("iban")), QStringLiteral("DE02120300000000202051"));
        EXPECT_FALSE(contact->value(QStringLiteral("title")).isValid());
        EXPECT_FALSE(main->hasChanges());
    }

    PersistentStorePtr other;
    ManagedObjectContextPtr otherMain;
    ManagedObject* contact = nullptr;
    qint64 key = 0;
    const EntityDescription* documentEntity = nullptr;
};

} // namespace

// A child reads the document row (it holds nothing under the key) and saves a change of an
// attribute beyond the contact's last one: the main context refuses the update instead of writing
// the document's values into the contact.
TEST_F(TwoStoresOneFile, AChildsUpdateOfAnotherEntityUnderTheKeyIsRefused)
{
    auto child = main->zqPrivateMOC();
    child->performAndWait([&] {
        auto documents = child->executeFetchRequest(FetchRequest(QStringLiteral("DocumentSchema")));
        ASSERT_TRUE(documents);
        ASSERT_EQ(documents->size(), 1);
        ManagedObject* document = documents->first();
        EXPECT_EQ(document->entity().name(), QStringLiteral("DocumentSchema"));
        document->setValue(QStringLiteral("star"), true);
        document->setValue(QStringLiteral("title"), QStringLiteral("changed"));
        EXPECT_TRUE(child->save());
    });
    expectContactUntouched();
}

// The same key seen from the main context and from a child that holds nothing of its own: the
// contact is never handed out as a document, nor a document made from the contact's values.
TEST_F(TwoStoresOneFile, LookUpsAndFetchesNeverHandOutTheOtherEntitysObject)
{
    const ObjectID asDocument(documentEntity, key, false);
    EXPECT_EQ(main->objectRegisteredForID(asDocument), nullptr);
    EXPECT_EQ(main->existingObjectWithID(asDocument).value_or(contact), nullptr);
    for (ManagedObject* o : main->zqFetch(QStringLiteral("DocumentSchema"), PredicatePtr()))
        EXPECT_EQ(o->entity().name(), QStringLiteral("DocumentSchema"));
    // A list's values come from the document's row, not from the contact.
    auto values = main->executeValuesFetch(FetchRequest(QStringLiteral("DocumentSchema")), {QStringLiteral("title")});
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 1);
    EXPECT_EQ(values->first().first(), QStringLiteral("written elsewhere"));

    auto child = main->zqPrivateMOC();
    child->performAndWait([&] {
        EXPECT_EQ(child->existingObjectWithID(asDocument).value_or(contact), nullptr);
        // Asked for by the abstract entity, the record comes as what the parent holds.
        auto found = child->existingObjectWithID(ObjectID(model->entity(QStringLiteral("BaseSchema")), key, false));
        ASSERT_TRUE(found && *found);
        EXPECT_EQ((*found)->entity().name(), QStringLiteral("ContactSchema"));
        EXPECT_EQ((*found)->value(QStringLiteral("iban")), QStringLiteral("DE02120300000000202051"));
    });
    expectContactUntouched();
}

// A sibling's save of the document does not reach the contact a child holds under the key.
TEST_F(TwoStoresOneFile, ASiblingsSaveOfTheOtherEntityIsNotMergedIntoTheObject)
{
    auto holder = main->zqPrivateMOC();
    ManagedObject* held = nullptr;
    holder->performAndWait([&] {
        auto found = holder->existingObjectWithID(contact->objectID());
        ASSERT_TRUE(found && *found);
        held = *found;
    });
    auto writer = main->zqPrivateMOC();
    writer->performAndWait([&] {
        auto documents = writer->executeFetchRequest(FetchRequest(QStringLiteral("DocumentSchema")));
        ASSERT_TRUE(documents && documents->size() == 1);
        documents->first()->setValue(QStringLiteral("title"), QStringLiteral("changed"));
        documents->first()->setValue(QStringLiteral("star"), true);
        EXPECT_TRUE(writer->save());
    });
    holder->performAndWait([&] {
        ASSERT_TRUE(held);
        EXPECT_FALSE(held->value(QStringLiteral("title")).isValid());
        EXPECT_EQ(held->value(QStringLiteral("iban")), QStringLiteral("DE02120300000000202051"));
    });
    expectContactUntouched();
}
