/*
 * Covers the PDF context menu in two halves: items() turns a State (value under the pointer,
 * selection, document, tax rates) into an ordered list of rows, and apply() carries out one chosen
 * row on a document and returns an Effect. The tests of the list compare titles and flags. The
 * tests of the changes build a row by hand, apply it and read the document back. Within a test the
 * steps share one document and build on each other, so their order matters.
 */
#include "detail/PdfContextMenu.h"
#include "detail/QYFoundIBAN.h"
#include "detail/QYFoundIdentifier.h"
#include "import/analyze/QYFoundDate.h"
#include "import/analyze/QYFoundNumber.h"
#include "model/ContactSchema.h"
#include "model/ModelFixture.h"

using namespace modeltest;

namespace {

using Row = PdfContextMenu::Row;
using Effect = PdfContextMenu::Effect;

// Separators are written as "-" so that one list comparison checks wording, order and the place of
// the dividing lines together.
QStringList titles(const QList<PdfContextMenu::Item>& items)
{
    QStringList list;
    for (const PdfContextMenu::Item& item : items)
        list.append(item.row == Row::Separator ? QStringLiteral("-") : item.title);
    return list;
}

class PdfContextMenuTest : public ModelTest
{
protected:
    // The title stays empty because apply() is expected to go by the row kind and, for a tax row,
    // by the rate.
    PdfContextMenu::Item row(Row which, std::optional<Decimal> rate = std::nullopt)
    {
        return {which, QString(), rate, true};
    }
    // 380 with two decimal places is 3.80, the figure the amount and tax checks below expect.
    QYFoundNumber amount{380, 2};
};

TEST_F(PdfContextMenuTest, RowsFollowTheValueUnderThePointer)
{
    DocumentSchema* doc = newDocument();
    const QYFoundDate date(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
    const QYFoundIBAN iban(u"DE89370400440532013000"_qs);
    const QYFoundIdentifier title(u"Invoice 17"_qs);
    // These rows close the menu in every case below, since they don't depend on the value under
    // the pointer. The payment row is absent because the new document has no gross.
    const QStringList tail = {u"Set selection as contact"_qs,
                              u"Set selection as reference"_qs,
                              u"Set selection as title"_qs,
                              u"Add selection to note"_qs,
                              u"-"_qs,
                              u"PDF Document"_qs,
                              u"-"_qs};
    struct Case
    {
        const char* name;
        bool onValue;
        const QYFoundElement* element;
        QList<Decimal> rates;
        QStringList head;
    };
    // The head holds the value rows and their closing separator. Outside a value it is empty even
    // though rates are given; on a value without an element the separator alone remains.
    const Case cases[] = {
        {"outside every value", false, nullptr, {dec("7"), dec("19")}, {}},
        {"an amount with two rates",
         true,
         &amount,
         {dec("7"), dec("19")},
         {u"Set Amount"_qs, u"Set Tax as 7%"_qs, u"Set Tax as 19%"_qs, u"-"_qs}},
        {"an amount without rates", true, &amount, {}, {u"Set Amount"_qs, u"-"_qs}},
        {"a rate with places", true, &amount, {dec("5.5")}, {u"Set Amount"_qs, u"Set Tax as 5.5%"_qs, u"-"_qs}},
        {"a date", true, &date, {}, {u"Set Date"_qs, u"Set Payment Date"_qs, u"-"_qs}},
        {"an IBAN", true, &iban, {}, {u"Set IBAN"_qs, u"Set IBAN for Contact"_qs, u"-"_qs}},
        {"a title candidate", true, &title, {}, {u"Set Title"_qs, u"Set Reference"_qs, u"-"_qs}},
        {"a value without element", true, nullptr, {dec("7")}, {u"-"_qs}},
    };
    for (const Case& c : cases) {
        PdfContextMenu::State state;
        state.onValue = c.onValue;
        state.element = c.element;
        state.document = doc;
        state.rates = c.rates;
        EXPECT_EQ(titles(PdfContextMenu::items(state)), c.head + tail) << c.name;
    }
    // The document is left unset here. The amount and its rate would otherwise give "Set Amount"
    // and "Set Tax as 19%", so a separator in first place shows that both were dropped.
    PdfContextMenu::State state;
    state.onValue = true;
    state.element = &amount;
    state.rates = {dec("19")};
    const QList<PdfContextMenu::Item> items = PdfContextMenu::items(state);
    EXPECT_EQ(items.first().row, Row::Separator) << "without a document no value row";
}

TEST_F(PdfContextMenuTest, SelectionRowsNeedASelectionAndPaymentBankData)
{
    DocumentSchema* doc = newDocument();
    PdfContextMenu::State state;
    state.document = doc;
    // The range test relies on the selection rows standing next to each other in the Row enum. A
    // row inserted between them would be checked here too.
    for (const PdfContextMenu::Item& item : PdfContextMenu::items(state))
        if (item.row >= Row::SelectionAsContact && item.row <= Row::SelectionToNote) {
            EXPECT_FALSE(item.enabled) << item.title.toStdString();
        }
    // From here one condition changes at a time: no gross, a gross of 0, a gross of 12.50, then
    // the same gross on a credit. The payment row appears in the third state only.
    state.selection = u"Acme"_qs;
    EXPECT_FALSE(titles(PdfContextMenu::items(state)).contains(u"Payment with purpose"_qs)) << "no gross";
    doc->setZqGross(dec("0"));
    EXPECT_FALSE(titles(PdfContextMenu::items(state)).contains(u"Payment with purpose"_qs)) << "a gross of 0";
    doc->setZqGross(dec("12.50"));
    EXPECT_TRUE(titles(PdfContextMenu::items(state)).contains(u"Payment with purpose"_qs));
    doc->setZqIsCredit(true);
    EXPECT_FALSE(titles(PdfContextMenu::items(state)).contains(u"Payment with purpose"_qs)) << "a credit";
}

TEST_F(PdfContextMenuTest, ValueRowsChangeTheDocument)
{
    DocumentSchema* doc = newDocument();
    // The tax of one rate keeps the other rates' details; the tax is their sum.
    doc->zqSetTaxDetailWithPercent(7, dec("1.00"));
    doc->zqTaxUpdateSum();
    // The amount 3.80 becomes the 19 % entry beside the 1.00 already held for 7 %, which gives two
    // entries and a tax of 4.80.
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SetTax, dec("19")), *doc, &amount, {}), Effect::ChangedAndSave);
    EXPECT_EQ(doc->zqTaxDetailsList().size(), 2);
    EXPECT_EQ(doc->decimalValue(u"tax"_qs), dec("4.80"));

    EXPECT_EQ(PdfContextMenu::apply(row(Row::SetAmount), *doc, &amount, {}), Effect::ChangedAndSave);
    EXPECT_EQ(doc->zqGross(), dec("3.80"));

    const QYFoundDate date(QDateTime(QDate(2024, 3, 5), QTime(15, 45)));
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SetPaymentDate), *doc, &date, {}), Effect::ChangedAndSave);
    // Compared with the date the element holds, not with the 15:45 passed in, so the test leaves
    // the handling of the time of day to QYFoundDate.
    EXPECT_EQ(doc->zqPaymentDate(), date.date);
    // A value row with a value of another kind does nothing.
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SetDate), *doc, &amount, {}), Effect::Nothing);

    const QYFoundIBAN iban(u"AT611904300234573201"_qs);
    // The effect is ChangedAndSave even though there is no contact to receive the IBAN, so a
    // caller can't read from it that a value really changed.
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SetIbanForContact), *doc, &iban, {}), Effect::ChangedAndSave);
    EXPECT_FALSE(doc->zqContact()); // no contact: nothing changed
    doc->zqAssignContactWithTitle(u"Acme"_qs);
    ASSERT_TRUE(doc->zqContact());
    PdfContextMenu::apply(row(Row::SetIbanForContact), *doc, &iban, {});
    EXPECT_EQ(doc->zqContact()->iban(), u"AT611904300234573201");
    // The IBAN went to the contact alone; the document's own field stays empty.
    EXPECT_TRUE(doc->value(u"iban"_qs).toString().isEmpty());

    const QYFoundIdentifier title(u"R-2024-17"_qs);
    PdfContextMenu::apply(row(Row::SetReference), *doc, &title, {});
    EXPECT_EQ(doc->value(u"name"_qs).toString(), u"R-2024-17");
}

TEST_F(PdfContextMenuTest, SelectionRowsTakeTheNormalisedText)
{
    DocumentSchema* doc = newDocument();
    doc->setValue(u"notes"_qs, u"abc"_qs);
    // Outer blanks are trimmed and the inner run of blanks, newline and tab shrinks to one blank,
    // so "def ghi" is added to "abc".
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SelectionToNote), *doc, nullptr, u"  def \n\t  ghi  "_qs),
              Effect::Changed);
    EXPECT_EQ(doc->value(u"notes"_qs).toString(), u"abcdef ghi"); // appended without a separator
    // Text made only of blanks and newlines is empty once normalised, and an empty selection
    // changes nothing.
    EXPECT_EQ(PdfContextMenu::apply(row(Row::SelectionAsTitle), *doc, nullptr, u" \n "_qs), Effect::Nothing);
    PdfContextMenu::apply(row(Row::SelectionAsContact), *doc, nullptr, u"Acme   GmbH"_qs);
    EXPECT_EQ(doc->zqContactTitle(), u"Acme GmbH");
    // The row is passed as enabled, yet apply() checks for a gross itself and does not rely on the
    // menu having hidden the row.
    EXPECT_EQ(PdfContextMenu::apply(row(Row::PaymentWithPurpose), *doc, nullptr, u"Invoice 17"_qs), Effect::Nothing);
    doc->setZqGross(dec("10"));
    EXPECT_EQ(PdfContextMenu::apply(row(Row::PaymentWithPurpose), *doc, nullptr, u"Invoice 17"_qs), Effect::Payment);
}

} // namespace
