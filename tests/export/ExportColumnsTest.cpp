/*
 * Tests how the export's columns are set up and how a document becomes a row of values for them.
 * The catalogue gives the fixed columns and one per tax rate, and a stored configuration is merged
 * with it, so that the user's choices survive while new rates and translations come in. Columns
 * and row values meet through the column id, such as tax19, which is the key in the row. The later
 * tests run on a library whose default currency and tax rates are set beforehand, since the row
 * values depend on both.
 */
#include "export/ExportColumns.h"

#include "model/ContactSchema.h"
#include "model/ModelFixture.h"
#include "model/SettingsSchema.h"

#include "foundation/Localization.h"

#include <gtest/gtest.h>

namespace {

using modeltest::dec;

// Reduces columns to their ids, in order, so that tests can compare the sequence without the other
// properties.
QStringList ids(const QVariantList& columns)
{
    QStringList out;
    for (const QVariant& column : columns)
        out << column.toMap().value(QStringLiteral("id")).toString();
    return out;
}

// Eighteen ids in catalogue order. Tests below reach columns by position, so a change here moves
// them: date is 1, note is 8, gross is 11, amount is 14.
const QStringList kFixedIds{QStringLiteral("reference"),
                            QStringLiteral("date"),
                            QStringLiteral("paid"),
                            QStringLiteral("provider"),
                            QStringLiteral("category"),
                            QStringLiteral("tags"),
                            QStringLiteral("title"),
                            QStringLiteral("filename"),
                            QStringLiteral("note"),
                            QStringLiteral("currency"),
                            QStringLiteral("tax"),
                            QStringLiteral("gross"),
                            QStringLiteral("taxNorm"),
                            QStringLiteral("netNorm"),
                            QStringLiteral("amount"),
                            QStringLiteral("exchangeRate"),
                            QStringLiteral("exchangeRateDate"),
                            QStringLiteral("credit")};

TEST(ExportColumns, TheCatalogueIsTheFixedColumnsThenOnePerTaxRateInRateOrder)
{
    // The rates are passed in descending order and come back ascending. They are ordered as
    // numbers: sorted as text, tax19 would come before tax5.5.
    const QVariantList columns = ExportColumns::catalogue(QStringLiteral("CHF"), {dec("19"), dec("5.5")});
    EXPECT_EQ(ids(columns), (kFixedIds + QStringList{QStringLiteral("tax5.5"), QStringLiteral("tax19")}));
    // Position 14 is the amount column, whose title names the currency passed to the catalogue.
    const QVariantMap amount = columns.at(14).toMap();
    EXPECT_EQ(amount.value(QStringLiteral("title")).toString(), QStringLiteral("Amount in CHF"));
    EXPECT_TRUE(amount.value(QStringLiteral("sum")).toBool());
    EXPECT_EQ(amount.value(QStringLiteral("align")).toInt(), 1);
    const QVariantMap rate = columns.last().toMap();
    EXPECT_EQ(rate.value(QStringLiteral("title")).toString(), QStringLiteral("Tax 19%"));
    EXPECT_FALSE(rate.value(QStringLiteral("hidden")).toBool());
    EXPECT_TRUE(columns.at(8).toMap().value(QStringLiteral("wrapped")).toBool());
}

TEST(ExportColumns, AStoredConfigurationKeepsItsOrderTitlesAndVisibility)
{
    QVariantList stored = ExportColumns::catalogue(QStringLiteral("EUR"), {dec("7")});
    // With one rate there are 19 columns, so the reversal moves position 11 to 18 - 11 = 7, where
    // gross is expected.
    std::reverse(stored.begin(), stored.end());
    QVariantMap gross = stored.at(7).toMap(); // "gross" after the reversal
    ASSERT_EQ(gross.value(QStringLiteral("id")).toString(), QStringLiteral("gross"));
    // Title and visibility are the user's and must survive the merge. The sum flag and the
    // alignment are the catalogue's: they are set wrongly here on purpose and have to come back
    // corrected. The key mine is unknown to the catalogue and must be carried along untouched.
    gross.insert(QStringLiteral("title"), QStringLiteral("Brutto"));
    gross.insert(QStringLiteral("hidden"), false);
    gross.insert(QStringLiteral("sum"), false);
    gross.insert(QStringLiteral("align"), 0);
    gross.insert(QStringLiteral("mine"), 5);
    stored[7] = gross;
    // A rate the library no longer has, and one it has gained (19).
    const QVariantList merged = ExportColumns::merged(stored, QStringLiteral("EUR"), {dec("7"), dec("19")});
    // The stored order is kept as it is and the column of the new rate goes to the end, not to its
    // place by rate.
    QStringList expected = ids(stored);
    expected << QStringLiteral("tax19");
    EXPECT_EQ(ids(merged), expected);
    const QVariantMap kept = merged.at(7).toMap();
    EXPECT_EQ(kept.value(QStringLiteral("title")).toString(), QStringLiteral("Brutto"));
    EXPECT_FALSE(kept.value(QStringLiteral("hidden")).toBool());
    EXPECT_TRUE(kept.value(QStringLiteral("sum")).toBool());
    EXPECT_EQ(kept.value(QStringLiteral("align")).toInt(), 1);
    EXPECT_EQ(kept.value(QStringLiteral("mine")).toInt(), 5);

    // Rate 7 is missing from the list now, yet its column remains, so a merge adds columns and
    // takes none away. Without a stored configuration the result is the plain catalogue, here the
    // 18 fixed columns.
    const QVariantList removedRate = ExportColumns::merged(merged, QStringLiteral("EUR"), {dec("19")});
    EXPECT_TRUE(ids(removedRate).contains(QStringLiteral("tax7")));
    EXPECT_EQ(ExportColumns::merged(std::nullopt, QStringLiteral("EUR"), {}).size(), 18);
}

// A column configuration stored while the program spoke English shows its columns in the user's
// language now; a title the user gave stays.
TEST(ExportColumns, GivenTitlesFollowTheLanguageAndRenamedOnesStay)
{
    // The table of translations is shared by the whole process; emptying it makes the catalogue
    // below produce the English titles.
    Localization::installTable({});
    QVariantList stored = ExportColumns::catalogue(QStringLiteral("EUR"), {dec("5.5")});
    QVariantMap date = stored.at(1).toMap();
    ASSERT_EQ(date.value(QStringLiteral("title")).toString(), QStringLiteral("Date"));
    for (QVariant& column : stored)
        if (column.toMap().value(QStringLiteral("id")) == QStringLiteral("title")) {
            QVariantMap renamed = column.toMap();
            // Changes a copy of the map, which is then put back into the list. The new title
            // equals no title the program gives this column, which marks it as the user's own.
            renamed.insert(QStringLiteral("title"), QStringLiteral("Worum"));
            column = renamed;
        }
    // Two of the keys are patterns with a placeholder, so the merge must recognize a stored title
    // such as Tax in EUR as a filled-in pattern and fill the translated one in the same way.
    Localization::installTable({{QStringLiteral("Date"), QStringLiteral("Datum")},
                                {QStringLiteral("Tax in %@"), QStringLiteral("Steuer in %@")},
                                {QStringLiteral("Tax %@%%"), QStringLiteral("Steuer %@%%")}});
    const QVariantList merged = ExportColumns::merged(stored, QStringLiteral("EUR"), {dec("5.5")});
    // Looks the title up by id, so the checks don't depend on positions; an unknown id gives an
    // empty string.
    const auto titleOf = [&](const QString& id) {
        for (const QVariant& column : merged)
            if (column.toMap().value(QStringLiteral("id")) == id)
                return column.toMap().value(QStringLiteral("title")).toString();
        return QString();
    };
    EXPECT_EQ(titleOf(QStringLiteral("date")), QStringLiteral("Datum"));
    EXPECT_EQ(titleOf(QStringLiteral("taxNorm")), QStringLiteral("Steuer in EUR"));
    // Compares just the part before the decimal sign, so the check holds whichever sign the rate
    // is written with.
    EXPECT_TRUE(titleOf(QStringLiteral("tax5.5")).startsWith(QStringLiteral("Steuer 5")))
        << titleOf(QStringLiteral("tax5.5")).toStdString();
    EXPECT_EQ(titleOf(QStringLiteral("title")), QStringLiteral("Worum"));
    // Removes the translations again, because later tests expect English titles or plain keys.
    Localization::installTable({});
}

// The target is a gap counted in the list before the row is taken out. Moving row 2 to 5 puts it
// before the old row 5, which is position 4 afterwards. Row 5 moved to 6 therefore stays where it
// is, and a source beyond the end leaves the list unchanged.
TEST(ExportColumns, ARowMovesToWhereItIsDropped)
{
    const QVariantList six{0, 1, 2, 3, 4, 5};
    const auto order = [](const QVariantList& list) {
        QList<int> out;
        for (const QVariant& v : list)
            out << v.toInt();
        return out;
    };
    EXPECT_EQ(order(ExportColumns::moved(six, 2, 5)), (QList<int>{0, 1, 3, 4, 2, 5}));
    EXPECT_EQ(order(ExportColumns::moved(six, 4, 0)), (QList<int>{4, 0, 1, 2, 3, 5}));
    EXPECT_EQ(order(ExportColumns::moved(six, 5, 6)), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(order(ExportColumns::moved(six, 7, 0)), order(six));
}

// A library with EUR as its default currency and the tax rates 7 and 19, the ground on which the
// rows below are computed.
class ExportRows : public modeltest::ModelTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: the workspace and the settings used next come from it.
        ModelTest::SetUp();
        workspace->setDefaultCurrency(QStringLiteral("EUR"));
        SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
        settings->setZqTaxRates({{QStringLiteral("7"), TaxRate{7}}, {QStringLiteral("19"), TaxRate{19}}});
    }
};

TEST_F(ExportRows, AReceiptsRowHasItsAmountsSignedAsAskedAndItsTaxPerRate)
{
    DocumentSchema* expense = newDocument();
    expense->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
    expense->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("119")));
    expense->setTaxForRate(dec("19"), 19);
    // Stored although the document is in the default currency; the row has to leave it out until
    // the currency changes to USD further down.
    expense->setValue(QStringLiteral("exchangeRate"), QVariant::fromValue(dec("2")));
    ContactSchema* contact = newRecord<ContactSchema>(QStringLiteral("Acme"));
    expense->setValue(QStringLiteral("contact"), contact->uid());

    // Unsigned: an expense shows its amounts as stored.
    const QVariantMap plain = ExportColumns::valuesForDocumentSchema(*expense, false);
    EXPECT_EQ(plain.value(QStringLiteral("type")).toString(), QStringLiteral("row"));
    EXPECT_EQ(plain.value(QStringLiteral("provider")).toString(), QStringLiteral("Acme"));
    EXPECT_EQ(plain.value(QStringLiteral("gross")).value<Decimal>(), dec("119"));
    EXPECT_EQ(plain.value(QStringLiteral("tax19")).value<Decimal>(), dec("19"));
    EXPECT_EQ(plain.value(QStringLiteral("tax7")).toString(), QString()); // no amount at that rate
    EXPECT_EQ(plain.value(QStringLiteral("exchangeRate")).toString(), QString()) << "the default currency";
    EXPECT_EQ(plain.value(QStringLiteral("credit")).toString(), QStringLiteral("export.doctype.debit"));

    // Signed: an expense turns negative, its tax per rate included, and a credit keeps the stored
    // sign. So the same 119 is read as -119 here and as 119 once the document is a credit.
    const QVariantMap signedRow = ExportColumns::valuesForDocumentSchema(*expense, true);
    EXPECT_EQ(signedRow.value(QStringLiteral("gross")).value<Decimal>(), dec("-119"));
    EXPECT_EQ(signedRow.value(QStringLiteral("tax19")).value<Decimal>(), dec("-19"));
    expense->setZqIsCredit(true);
    EXPECT_EQ(ExportColumns::valuesForDocumentSchema(*expense, true).value(QStringLiteral("gross")).value<Decimal>(),
              dec("119"));

    expense->setValue(QStringLiteral("currencyCode"), QStringLiteral("USD"));
    EXPECT_EQ(
        ExportColumns::valuesForDocumentSchema(*expense, false).value(QStringLiteral("exchangeRate")).value<Decimal>(),
        dec("2"));
}

// Amounts leave the program as they are shown: rounded to their currency's smallest unit, halves
// away from zero; those in the library's currency to its unit.
TEST_F(ExportRows, AmountsAreRoundedToTheirCurrencysSmallestUnit)
{
    // A null tax, amount or rate leaves that field unset, and an empty taxShown means that the row
    // has no tax. For a foreign currency the net is converted with the rate before it is rounded:
    // (1234.5 - 112.2) * 0.006 = 6.7338, shown as 6.73. Rounding to whole yen first would give
    // (1235 - 112) * 0.006 = 6.738 and so 6.74.
    struct Case
    {
        const char* currency;
        const char* gross;
        const char* tax;
        const char* amount; // converted, for a foreign currency
        const char* rate;
        const char* grossShown;
        const char* taxShown;
        const char* netNormShown;
        const char* amountShown;
    } cases[] = {
        {"EUR", "10.005", "1.6", nullptr, nullptr, "10.01", "1.6", "8.41", "10.01"},
        {"EUR", "-10.005", nullptr, nullptr, nullptr, "-10.01", "", "-10.01", "-10.01"},
        {"JPY", "1234.5", "112.2", "7.41", "0.006", "1235", "112", "6.73", "7.41"},
        {"SEK", "2416.155", "483.231", "212.62", "0.0880", "2416.16", "483.23", "170.10", "212.62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.gross);
        DocumentSchema* d = newDocument();
        d->setValue(QStringLiteral("credit"), true);
        d->setValue(QStringLiteral("currencyCode"), QString::fromLatin1(c.currency));
        d->setValue(QStringLiteral("gross"), QVariant::fromValue(dec(c.gross)));
        if (c.tax)
            d->setValue(QStringLiteral("tax"), QVariant::fromValue(dec(c.tax)));
        // Amount and rate are set together, for foreign currencies only; a document in EUR gets
        // its amount from the gross.
        if (c.amount) {
            d->setValue(QStringLiteral("amount"), QVariant::fromValue(dec(c.amount)));
            d->setValue(QStringLiteral("exchangeRate"), QVariant::fromValue(dec(c.rate)));
        }
        const QVariantMap row = ExportColumns::valuesForDocumentSchema(*d, false);
        const auto shown = [&](const char* key) {
            const QVariant value = row.value(QString::fromLatin1(key));
            // Gives text only for a cell that really holds a decimal. A blank cell and a number
            // delivered as a string both read as empty, so the second would fail the comparison.
            return value.metaType() == QMetaType::fromType<Decimal>() ? value.value<Decimal>().toString() : QString();
        };
        // The expected text is parsed and printed again, so both sides are written the way Decimal
        // writes numbers.
        EXPECT_EQ(shown("gross"), dec(c.grossShown).toString());
        // The first character decides: an empty string stands for a row without tax.
        EXPECT_EQ(shown("tax"), *c.taxShown ? dec(c.taxShown).toString() : QString());
        EXPECT_EQ(shown("netNorm"), dec(c.netNormShown).toString());
        EXPECT_EQ(shown("amount"), dec(c.amountShown).toString());
    }
}

// A rate taken off the library's list keeps its tax in the rows and a column in the exports.
TEST_F(ExportRows, ARemovedRateKeepsItsTaxAndItsColumn)
{
    DocumentSchema* books = newDocument();
    books->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
    books->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("192.60")));
    // Rate 7 is on the library's list at this point, while 5.5 has not been on it, so both a
    // removed rate and an unknown one are covered.
    books->setZqTaxDetailsObject({{QStringLiteral("7"), dec("12.60")}, {QStringLiteral("5.5"), dec("1")}});
    books->zqTaxUpdateSum();
    SettingsSchema* settings = SettingsSchema::zqSingleton(moc.get());
    // Replaces the whole list after the document has its taxes, which leaves 19 as the single
    // rate.
    settings->setZqTaxRates({{QStringLiteral("19"), TaxRate{19}}});

    const QVariantMap row = ExportColumns::valuesForDocumentSchema(*books, false);
    EXPECT_EQ(row.value(QStringLiteral("tax7")).value<Decimal>(), dec("12.60"));
    EXPECT_EQ(row.value(QStringLiteral("tax5.5")).value<Decimal>(), dec("1"));
    // A rate on the list at which the document has no tax stays blank and is not shown as zero.
    EXPECT_EQ(row.value(QStringLiteral("tax19")).toString(), QString());

    // A configuration without the rate's column gets it, shown, at the end; one that has it keeps it.
    const QVariantList fresh = ExportColumns::catalogue(QStringLiteral("EUR"), settings->zqTaxRatesList());
    // The missing rates are taken from the documents themselves and appended in ascending order,
    // 5.5 before 7.
    const QVariantList withRates = ExportColumns::withTaxRatesOf(fresh, {books});
    EXPECT_EQ(ids(withRates), ids(fresh) + (QStringList{QStringLiteral("tax5.5"), QStringLiteral("tax7")}));
    EXPECT_FALSE(withRates.last().toMap().value(QStringLiteral("hidden")).toBool());
    // A second pass finds both columns by then and changes nothing, so no rate gets its column
    // twice.
    EXPECT_EQ(ExportColumns::withTaxRatesOf(withRates, {books}), withRates);
}

TEST_F(ExportRows, APlainDocumentHasNoAmountsOrRates)
{
    DocumentSchema* letter = newDocument();
    letter->setZqIsDocument(true);
    // Its stored amounts are no amounts of a receipt: signed or not, the row shows none.
    letter->setValue(QStringLiteral("gross"), QVariant::fromValue(dec("40")));
    // Gross and tax are really stored, so the blanks expected below come from the kind of document
    // and not from missing values.
    letter->setValue(QStringLiteral("tax"), QVariant::fromValue(dec("2.62")));
    const QVariantMap row = ExportColumns::valuesForDocumentSchema(*letter, true);
    // Covers the columns per rate as well, and with signs asked for: a blank must not turn into a
    // zero or a negative amount.
    for (const char* key : {"exchangeRate", "exchangeRateDate", "tax7", "tax19", "gross", "tax", "paid"})
        EXPECT_EQ(row.value(QString::fromLatin1(key)).toString(), QString()) << key;
    EXPECT_EQ(row.value(QStringLiteral("credit")).toString(), QStringLiteral("export.doctype.document"));
}

} // namespace
