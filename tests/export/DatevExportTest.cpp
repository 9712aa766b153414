/*
 * Tests the steps of the DATEV export one by one, without writing an archive. A document's gross
 * is split into booking lines, its currency and invoice id are chosen, amounts and texts are
 * brought into the form the XML takes, and one booking line is written to a pugixml node. The
 * tests that need documents or contacts run on the model fixture; the others pass plain values.
 */
#include "export/QYExportDATEV.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"

#include <pugixml.hpp>

#include <tuple>

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

// The gross that belongs to a tax is tax / rate * 100 + tax. For 10.00 at 19% that is 52.63 +
// 10.00 = 62.63, and 37.37 of 100.00 is left without a rate. A remainder of at most 0.05 goes to
// the taxed line: 7.98 at 19% gives 49.98, and the missing 0.02 is added to make 50. A tax of zero
// makes no line.
TEST(DatevExport, TheGrossIsSplitIntoALinePerTaxAndTheRest)
{
    using Lines = QList<std::pair<Decimal, std::optional<Decimal>>>;
    struct Case
    {
        const char* gross;
        // Pairs of rate and tax amount, in that order; the lines below hold the gross first and
        // then the rate, with nullopt for the untaxed rest.
        QList<std::pair<Decimal, Decimal>> taxes;
        Lines lines;
    } cases[] = {
        {"119.00", {{dec("19"), dec("19.00")}}, {{dec("119"), dec("19")}}},
        {"100.00", {{dec("19"), dec("10.00")}}, {{dec("62.63"), dec("19")}, {dec("37.37"), std::nullopt}}},
        {"107.00",
         {{dec("19"), dec("9.50")}, {dec("7"), dec("0.50")}},
         {{dec("59.5"), dec("19")}, {dec("7.64"), dec("7")}, {dec("39.86"), std::nullopt}}},
        // Within 0.05 of the rest: the part takes all of it.
        {"119.04", {{dec("19"), dec("19.00")}}, {{dec("119.04"), dec("19")}}},
        {"50", {{dec("19"), dec("0")}}, {{dec("50"), std::nullopt}}},
        // A credit note is split as its amount, and every line keeps its sign.
        {"-119.00", {{dec("19"), dec("19.00")}}, {{dec("-119"), dec("19")}}},
        {"-100.00", {{dec("19"), dec("-10.00")}}, {{dec("-62.63"), dec("19")}, {dec("-37.37"), std::nullopt}}},
        {"-100.00", {{dec("19"), dec("10.00")}}, {{dec("-62.63"), dec("19")}, {dec("-37.37"), std::nullopt}}},
        {"-50", {{dec("19"), dec("-7.98")}}, {{dec("-50"), dec("19")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gross);
        const Lines lines = QYExportDATEV::bookingLines(dec(c.gross), c.taxes);
        // Stops here on a wrong count, because the loop indexes both lists.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, c.lines[i].first) << lines[i].first.toString().toStdString();
            EXPECT_EQ(lines[i].second.has_value(), c.lines[i].second.has_value());
            // A rate on one side alone has been reported just above; this keeps an empty optional
            // from being dereferenced.
            if (lines[i].second && c.lines[i].second) {
                EXPECT_EQ(*lines[i].second, *c.lines[i].second);
            }
        }
    }
}

using DatevDocuments = modeltest::ModelTest;

// An id has at most 12 characters, so INV-2024-0815 loses its last digit. Blanks are dropped
// rather than ending the id, as R 7 becoming R7 shows. A source that leaves nothing, such as a
// lone #, passes the choice on to the next one.
TEST_F(DatevDocuments, TheInvoiceIdIsTheInvoiceNumberElseTheReferenceNumberElseTheUid)
{
    struct Case
    {
        const char* invoiceNumber;
        const char* referenceNumber;
        const char* title;
        const char* id; // nothing: the uid's
    } cases[] = {
        {"INV-2024-0815", "R-7", "Tram ticket", "INV-2024-081"},
        {"", "RE-2024/0815 Shop", "ignored", "RE-2024/0815"},
        {"#", "R 7", "Title 77", "R7"}, // no id in the invoice number: the next source
        {"", "ABCDEFGHIJKLMNOP", "", "ABCDEFGHIJKL"},
        {"", "", "Tram ticket kill test", nullptr}, // a title is never an id
        {"", "#", "Miete März", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referenceNumber);
        DocumentSchema* d = newDocument();
        // The invoice number is stored under reference and the reference number under name; mixing
        // them up would turn the order of precedence round.
        d->setValue(QStringLiteral("reference"), QString::fromUtf8(c.invoiceNumber));
        d->setValue(QStringLiteral("name"), QString::fromUtf8(c.referenceNumber));
        d->setValue(QStringLiteral("title"), QString::fromUtf8(c.title));
        EXPECT_EQ(QYExportDATEV::invoiceID(*d), c.id ? QString::fromUtf8(c.id) : d->uid().left(12));
    }
}

TEST_F(DatevDocuments, InvoiceIdsAreUniqueWithinOneArchive)
{
    // The set is handed to each call and carries the ids already given out; a fresh set would mean
    // a fresh archive.
    QSet<QString> used;
    QStringList ids;
    for (const char* reference : {"RE-1", "RE-1", "RE-1", "ABCDEFGHIJKLMN", "ABCDEFGHIJKL", "RE-1-2"}) {
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("name"), QString::fromLatin1(reference));
        ids << QYExportDATEV::uniqueInvoiceID(*d, used);
    }
    // A suffix must fit into the 12 characters too: ABCDEFGHIJKL is taken, so its second use is
    // cut to ten characters before -2 is added. The last reference, RE-1-2, meets an id made up
    // for an earlier duplicate and gets a suffix itself.
    EXPECT_EQ(ids, (QStringList{u"RE-1"_qs, u"RE-1-2"_qs, u"RE-1-3"_qs, u"ABCDEFGHIJKL"_qs, u"ABCDEFGHIJ-2"_qs,
                                u"RE-1-2-2"_qs}));
    for (const QString& id : ids)
        EXPECT_LE(id.size(), 12);
}

// The number of decimals follows the currency: none for JPY, three for KWD, two for EUR and for an
// empty code. Halves go away from zero, so 1234.5 JPY is 1235.
TEST(DatevExport, AmountsAreWrittenToTheCurrencysSmallestUnit)
{
    for (const auto& [value, currency, text] :
         {std::tuple{"119.123456789", "EUR", "119.12"}, std::tuple{"-50", "CHF", "-50.00"},
          std::tuple{"10.005", "EUR", "10.01"}, std::tuple{"1234.5", "JPY", "1235"}, std::tuple{"0.1", "", "0.10"},
          std::tuple{"1.0005", "KWD", "1.001"}})
        EXPECT_EQ(QYExportDATEV::amountText(dec(value), QString::fromLatin1(currency)), QString::fromLatin1(text))
            << value << " " << currency;
}

// Tab and newline become blanks, so words stay apart, while other control characters and U+FFFF
// vanish. A complete surrogate pair, as in the emoji, is kept; half of one is dropped.
TEST(DatevExport, ControlCharactersNeverReachTheXml)
{
    EXPECT_EQ(QYExportDATEV::xmlText(u"\u0001Acme\tGmbH\nBerlin\u001F\uFFFF"_qs), u"Acme GmbH Berlin"_qs);
    EXPECT_EQ(QYExportDATEV::xmlText(u"Caf\u00E9 \U0001F600"_qs), u"Caf\u00E9 \U0001F600"_qs);
    EXPECT_EQ(QYExportDATEV::xmlText(QString(QChar(0xD800)) + u"x"_qs), u"x"_qs) << "a lone surrogate";
}

TEST_F(DatevDocuments, ADocumentWithoutCurrencyIsBookedInTheLibrarysCurrency)
{
    workspace->setDefaultCurrency(u"CHF"_qs);
    DocumentSchema* d = newDocument();
    // Cleared explicitly, so the test doesn't depend on the currency a new document starts with.
    d->setValue(QStringLiteral("currencyCode"), QString());
    EXPECT_EQ(QYExportDATEV::currencyOf(*d), u"CHF"_qs);
    d->setValue(QStringLiteral("currencyCode"), u"SEK"_qs);
    EXPECT_EQ(QYExportDATEV::currencyOf(*d), u"SEK"_qs);
}

TEST_F(DatevDocuments, ABookingLineOfACreditNamesTheCustomerAndCutsLongValues)
{
    DocumentSchema* d = newDocument();
    d->setZqIsCredit(true);
    d->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    d->setValue(QStringLiteral("iban"), QStringLiteral("DE02120300000000202051"));
    ContactSchema* contact = newRecord<ContactSchema>(QString(60, QLatin1Char('x')));
    d->setValue(QStringLiteral("contact"), contact->uid());
    pugi::xml_document xml;
    pugi::xml_node consolidate = xml.append_child("consolidate");
    // The id passed in is longer than 12 characters and is cut when the line is written, just as
    // the contact's 60 characters are cut to 50.
    QYExportDATEV::legderElementFromDoc(consolidate, *d, dec("62.63"), dec("19"), QStringLiteral("RE-2024/0815-LONG"));
    const pugi::xml_node line = consolidate.first_child();
    EXPECT_STREQ(line.name(), "accountsReceivableLedger");
    EXPECT_STREQ(line.child("date").text().get(), "2024-01-31");
    EXPECT_STREQ(line.child("amount").text().get(), "62.63");
    EXPECT_STREQ(line.child("tax").text().get(), "19");
    EXPECT_STREQ(line.child("invoiceId").text().get(), "RE-2024/0815");
    // A credit with an IBAN has it written as well; the element depends on the stored value.
    EXPECT_STREQ(line.child("iban").text().get(), "DE02120300000000202051");
    EXPECT_EQ(std::string(line.child("customerName").text().get()), std::string(50, 'x'));
    EXPECT_TRUE(line.child("supplierName").empty());
}

} // namespace
