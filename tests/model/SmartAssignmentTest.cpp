#include "ModelFixture.h"

#include "model/CategorySchema.h"
#include "model/ContactSchema.h"

using namespace modeltest;

// The fixture's fingerprint of a document is its `content`; the stored one is `metaData`.
class SmartAssignment : public ModelTest
{
protected:
    DocumentSchema* filed(const QString& fingerprint, const QString& contact, const QString& category = {})
    {
        DocumentSchema* d = newDocument();
        d->setValue(u"metaData"_qs, fingerprint);
        d->setValue(u"content"_qs, fingerprint);
        if (!contact.isNull())
            d->setValue(u"contact"_qs, contact);
        if (!category.isNull())
            d->setValue(u"category"_qs, category);
        return d;
    }
};

TEST_F(SmartAssignment, GuessTakesTheMajority)
{
    for (const char16_t* c : {u"A", u"B", u"A", u"B", u"A"})
        filed(u"acme invoice"_qs, QString::fromUtf16(c));
    filed(u"other text"_qs, u"C"_qs);
    DocumentSchema* fresh = filed(u"acme invoice"_qs, QString());
    EXPECT_EQ(fresh->zqGuessContact(), u"A"_qs);
}

TEST_F(SmartAssignment, GuessIgnoresHiddenDocumentsAndItself)
{
    DocumentSchema* archived = filed(u"fp"_qs, u"A"_qs);
    archived->setZqIsArchived(true);
    DocumentSchema* deleted = filed(u"fp"_qs, u"A"_qs);
    deleted->setZqIsDeleted(true);
    DocumentSchema* self = filed(u"fp"_qs, u"B"_qs);
    EXPECT_TRUE(self->zqGuessContact().isNull());
    DocumentSchema* blank = filed(u""_qs, QString());
    filed(u""_qs, u"A"_qs);
    EXPECT_TRUE(blank->zqGuessContact().isNull()) << "no fingerprint, no guess";
}

TEST_F(SmartAssignment, ContactBringsItsMostUsedCategory)
{
    filed(u"x"_qs, u"A"_qs, u"X"_qs);
    filed(u"y"_qs, u"A"_qs, u"X"_qs);
    filed(u"z"_qs, u"A"_qs, u"Y"_qs);
    DocumentSchema* d = filed(u"new"_qs, QString(), u"Old"_qs);
    d->assignSmartContact(u"A"_qs, false, true);
    EXPECT_EQ(d->stringValue(u"contact"_qs), u"A"_qs);
    EXPECT_EQ(d->stringValue(u"category"_qs), u"X"_qs);

    d->assignSmartContact(u"Nobody"_qs, false, true);
    EXPECT_EQ(d->stringValue(u"category"_qs), u"X"_qs) << "no vote keeps the category";
}

TEST_F(SmartAssignment, ContactFilesUnfiledLookalikes)
{
    filed(u"old"_qs, u"A"_qs, u"X"_qs);
    DocumentSchema* unfiled = filed(u"fp"_qs, QString());
    DocumentSchema* withContact = filed(u"fp"_qs, u"B"_qs);
    DocumentSchema* withCategory = filed(u"fp"_qs, QString(), u"Z"_qs);
    DocumentSchema* d = filed(u"fp"_qs, QString());

    d->assignSmartContact(QString(), true, true);
    EXPECT_TRUE(unfiled->stringValue(u"contact"_qs).isNull()) << "nil leaves the candidates as they are";

    d->assignSmartContact(u"A"_qs, true, true);
    EXPECT_EQ(unfiled->stringValue(u"contact"_qs), u"A"_qs);
    EXPECT_EQ(unfiled->stringValue(u"category"_qs), u"X"_qs);
    EXPECT_EQ(withContact->stringValue(u"contact"_qs), u"B"_qs);
    EXPECT_TRUE(withCategory->stringValue(u"contact"_qs).isNull());
    EXPECT_EQ(d->stringValue(u"category"_qs), u"X"_qs);
}

TEST_F(SmartAssignment, LookalikesThatStateAnotherAccountKeepTheirFiling)
{
    const auto stating = [&](const QString& iban) {
        DocumentSchema* d = filed(u"fp"_qs, QString());
        if (!iban.isNull())
            d->setValue(u"iban"_qs, iban);
        return d;
    };
    DocumentSchema* sameAccount = stating(u"de89 3704 0044 0532 0130 00"_qs);
    DocumentSchema* otherAccount = stating(u"DE02120300000000202051"_qs);
    DocumentSchema* noAccount = stating(QString());
    DocumentSchema* d = stating(u"DE89370400440532013000"_qs);

    d->assignSmartContact(u"A"_qs, true, true);
    EXPECT_EQ(sameAccount->stringValue(u"contact"_qs), u"A"_qs);
    EXPECT_EQ(noAccount->stringValue(u"contact"_qs), u"A"_qs);
    EXPECT_TRUE(otherAccount->stringValue(u"contact"_qs).isNull()) << "another seller's document was filed";

    // A document that states no account reaches every lookalike, as before.
    DocumentSchema* plain = stating(QString());
    DocumentSchema* stated = stating(u"DE02120300000000202051"_qs);
    plain->assignSmartContact(u"B"_qs, true, true);
    EXPECT_EQ(stated->stringValue(u"contact"_qs), u"B"_qs);
}

TEST_F(SmartAssignment, CategoryReachesTheContactsUncategorisedDocuments)
{
    DocumentSchema* sibling = filed(u"a"_qs, u"A"_qs);
    DocumentSchema* categorised = filed(u"b"_qs, u"A"_qs, u"Y"_qs);
    DocumentSchema* stranger = filed(u"c"_qs, QString());
    DocumentSchema* d = filed(u"d"_qs, u"A"_qs);
    d->assignSmartCategory(u"K"_qs, true);
    EXPECT_EQ(d->stringValue(u"category"_qs), u"K"_qs);
    EXPECT_EQ(sibling->stringValue(u"category"_qs), u"K"_qs);
    EXPECT_EQ(categorised->stringValue(u"category"_qs), u"Y"_qs);

    DocumentSchema* loner = filed(u"e"_qs, QString());
    loner->assignSmartCategory(u"L"_qs, true);
    EXPECT_EQ(loner->stringValue(u"category"_qs), u"L"_qs);
    EXPECT_TRUE(stranger->stringValue(u"category"_qs).isNull()) << "without a contact only the document changes";
}

TEST_F(SmartAssignment, ByTitle)
{
    CategorySchema* office = newRecord<CategorySchema>(u"Office"_qs);
    DocumentSchema* d = filed(u"fp"_qs, QString());
    d->zqAssignContactWithTitle(u" Acme "_qs);
    ContactSchema* acme = d->zqContact();
    ASSERT_TRUE(acme);
    EXPECT_EQ(acme->title(), u"Acme"_qs);
    d->zqAssignCategory(u"office"_qs);
    EXPECT_EQ(d->zqCategory(), office);
    d->zqAssignContactWithTitle(u"  "_qs);
    EXPECT_EQ(d->zqContact(), acme) << "a blank title assigns nothing";
}
