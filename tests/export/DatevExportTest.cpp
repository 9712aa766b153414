#include "export/QYExportDATEV.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

TEST(DatevExport, TheGrossIsSplitIntoALinePerTaxAndTheRest)
{
    using Lines = QList<std::pair<Decimal, std::optional<Decimal>>>;
    struct Case
    {
        const char* gross;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gross);
        const Lines lines = QYExportDATEV::bookingLines(dec(c.gross), c.taxes);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].first, c.lines[i].first) << lines[i].first.toString().toStdString();
            EXPECT_EQ(lines[i].second.has_value(), c.lines[i].second.has_value());
            if (lines[i].second && c.lines[i].second) {
                EXPECT_EQ(*lines[i].second, *c.lines[i].second);
            }
        }
    }
}

using DatevDocuments = modeltest::ModelTest;

TEST_F(DatevDocuments, TheInvoiceIdComesFromTheReferenceTheTitleOrTheUid)
{
    struct Case
    {
        const char* name;
        const char* title;
        std::optional<QString> id;
    } cases[] = {
        {"RE-2024/0815 Shop", "ignored", QStringLiteral("RE-2024/0815")},
        {"#", "Title 77", std::nullopt}, // the reference decides even when the title has an id
        {"ABCDEFGHIJKLMNOP", "", QStringLiteral("ABCDEFGHIJKL")},
        {"", "Miete März", QStringLiteral("Miete")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("name"), QString::fromUtf8(c.name));
        d->setValue(QStringLiteral("title"), QString::fromUtf8(c.title));
        EXPECT_EQ(QYExportDATEV::invoiceID(*d), c.id);
    }
    DocumentSchema* bare = newDocument();
    EXPECT_EQ(QYExportDATEV::invoiceID(*bare), bare->uid().left(12));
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
    QYExportDATEV::legderElementFromDoc(consolidate, *d, dec("62.63"), dec("19"), QStringLiteral("RE-2024/0815-LONG"));
    const pugi::xml_node line = consolidate.first_child();
    EXPECT_STREQ(line.name(), "accountsReceivableLedger");
    EXPECT_STREQ(line.child("date").text().get(), "2024-01-31");
    EXPECT_STREQ(line.child("amount").text().get(), "62.63");
    EXPECT_STREQ(line.child("tax").text().get(), "19");
    EXPECT_STREQ(line.child("invoiceId").text().get(), "RE-2024/0815");
    EXPECT_STREQ(line.child("iban").text().get(), "DE02120300000000202051");
    EXPECT_EQ(std::string(line.child("customerName").text().get()), std::string(50, 'x'));
    EXPECT_TRUE(line.child("supplierName").empty());
}

} // namespace
