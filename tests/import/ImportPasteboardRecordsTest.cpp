/*
 * Checks the two dictionary forms that PasteboardRecords builds from a document by turning them
 * into JSON and comparing the whole text. One library holds a contact and a fully filled document;
 * the contact is then marked deleted and a second, nearly empty document refers to it. The steps
 * depend on each other: the first comparisons need the contact alive, the later ones need it
 * deleted.
 */
#include "ImportFixture.h"

#include "import/PasteboardRecords.h"

#include "model/ContactSchema.h"

#include "foundation/JsonWriter.h"

using namespace importtest;

namespace {

class ImportPasteboardRecordsTest : public ImportFixture
{
};

} // namespace

// The written form of both records, for a document in another currency with tax details and a
// contact, and for a bare one.
TEST_F(ImportPasteboardRecordsTest, RecordsInTheirWrittenForm)
{
    auto library = open(computerA);
    ASSERT_TRUE(library);
    auto* moc = library->moc().get();
    auto* contact =
        BaseSchema::zqCreateRecord<ContactSchema>(moc, QStringLiteral("contact-1"), QStringLiteral("Stadtwerke"));
    ASSERT_TRUE(contact);
    auto* doc = DocumentSchema::zqMakeDocumentSchema(moc);
    doc->setValue(QStringLiteral("uid"), QStringLiteral("doc-1"));
    // The link is the contact's uid as text, so it must match the uid given above for the
    // provider's title to be found.
    doc->setValue(QStringLiteral("contact"), QStringLiteral("contact-1"));
    doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("USD"));
    doc->setZqGross(Decimal::fromString(u"119"));
    doc->zqSetTaxDetailWithPercent(19, Decimal::fromString(u"19"));
    doc->zqTaxUpdateSum();
    doc->setValue(QStringLiteral("exchangeRate"), QVariant::fromValue(Decimal::fromString(u"0.5")));
    // The converted amount is set by hand to agree with the rate: 119 × 0.5 = 59.5.
    doc->setValue(QStringLiteral("amount"), QVariant::fromValue(Decimal::fromString(u"59.5")));
    // Midnight in UTC matches the +0000 in the expected text.
    doc->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC));
    doc->setValue(QStringLiteral("notes"), QStringLiteral("n"));
    doc->setValue(QStringLiteral("name"), QStringLiteral("R-1"));

    // The map's sorted keys fix the order of the JSON, so a renamed or added key fails here.
    EXPECT_EQ(zqJSONString(PasteboardRecords::pasteboardRecord(*doc)),
              QStringLiteral(R"({"amounts":{"currency":"EUR","gross":"59.5"},"category":"","categoryUUID":"",)"
                             R"("date":"2024-03-15 00:00:00 +0000","documentAmounts":{"currency":"USD","gross":"119",)"
                             R"("tax":"19"},"note":"n","provider":"Stadtwerke","providerUUID":"contact-1","url":"",)"
                             R"("uuid":"doc-1"})"));
    // The original net is 119 − 19 = 100; at rate 0.5 the net becomes 50 and the tax 9.5, which
    // add up to 59.5.
    EXPECT_EQ(zqJSONString(PasteboardRecords::pasteboardRecord2(*doc)),
              QStringLiteral(R"({"amounts":{"currency":"EUR","exchangeRate":"0.5","gross":"59.5","net":"50",)"
                             R"("original":{"currency":"USD","gross":"119","net":"100","tax":"19",)"
                             R"("taxDetails":{"19":19}},"tax":"9.5"},"category":{"title":"","uuid":""},)"
                             R"("date":"2024-03-15 00:00:00 +0000","note":"n","payment":{"date":"","paid":false},)"
                             R"("provider":{"title":"Stadtwerke","uuid":"contact-1"},"reference":"R-1","tags":[],)"
                             R"("url":"","uuid":"doc-1"})"));

    // The contact gone: written as none.
    contact->setZqIsDeleted(true);
    auto* bare = DocumentSchema::zqMakeDocumentSchema(moc);
    bare->setValue(QStringLiteral("uid"), QStringLiteral("doc-2"));
    bare->setValue(QStringLiteral("contact"), QStringLiteral("contact-1"));
    // No gross at all, which differs from a gross of zero.
    bare->setZqGross(std::nullopt);
    const QVariantMap first = PasteboardRecords::pasteboardRecord(*bare);
    EXPECT_EQ(first.value(QStringLiteral("provider")), QStringLiteral(""));
    EXPECT_EQ(first.value(QStringLiteral("date")), QStringLiteral(""));
    const QVariantMap second = PasteboardRecords::pasteboardRecord2(*bare);
    EXPECT_EQ(second.value(QStringLiteral("provider")).toMap().value(QStringLiteral("uuid")), QStringLiteral(""));
    // No currency code was set on this document, yet the record still names one.
    EXPECT_EQ(second.value(QStringLiteral("amounts")).toMap().value(QStringLiteral("currency")), QStringLiteral("EUR"));
    moc->rollback();
}
