#include "window/DocumentListModel.h"
#include "window/DocumentRow.h"
#include "window/QYTreeFactory.h"

#include "../library/LibraryFixture.h"
#include "ShownTitles.h"

#include "foundation/Decimal.h"
#include "store/TextFolding.h"

namespace {

using librarytest::LibraryFixture;

// A small library whose texts differ in case, accents, the sharp s and the attribute they sit in:
// the search picks among the fetched rows of the node and must find what the store's folding finds.
class DocumentSearchTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        auto* moc = library->moc().get();
        ManagedObject* contact = moc->insertNewObject(QStringLiteral("ContactSchema"),
                                                      {{QStringLiteral("title"), QStringLiteral("Müller GmbH")}});
        contactUid = contact->value(QStringLiteral("uid")).toString();

        add(QStringLiteral("Rechnung März"), Decimal(950), false, [&](DocumentSchema* d) {
            d->setValue(QStringLiteral("contact"), contactUid);
            d->setValue(QStringLiteral("content"), QStringLiteral("Straße 5, Überweisung bis Ende"));
        });
        add(QStringLiteral("Office chair"), Decimal(120), true, [](DocumentSchema* d) {
            d->zqTagsSetByString({QStringLiteral("Büro")});
            d->zqAssignCategory(QStringLiteral("Ausstattung"));
        });
        add(QStringLiteral("Café Central"), Decimal::fromString(u"12.5"), false, [](DocumentSchema* d) {
            d->setValue(QStringLiteral("notes"), QStringLiteral("with ÆSOP and µ-tools"));
            d->setValue(QStringLiteral("name"), QStringLiteral("R2023-17"));
        });
        add(QStringLiteral("Gutschrift"), Decimal(50), true, [](DocumentSchema* d) {
            d->setValue(QStringLiteral("content"), QStringLiteral("STRASSE ohne Betrag"));
            d->setValue(QStringLiteral("currencyCode"), QStringLiteral("USD"));
        });
        add(QStringLiteral("Empty"), Decimal(0), false, [](DocumentSchema* d) {
            d->setValue(QStringLiteral("gross"), QVariant());
            d->setValue(QStringLiteral("currencyCode"), QVariant());
        });
        ASSERT_TRUE(moc->zqSaveAndHandleError());
    }

    void add(const QString& title, const Decimal& gross, bool credit, const std::function<void(DocumentSchema*)>& more)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("gross"), QVariant::fromValue(gross));
        doc->setValue(QStringLiteral("credit"), credit);
        doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        more(doc);
    }

    QYTabrinoLibraryPtr library;
    QString contactUid;
};

} // namespace

TEST_F(DocumentSearchTest, SearchTextsFindWhatTheStoresFoldingFinds)
{
    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    ASSERT_EQ(shownTitles(model).size(), 5);

    const QString rent = QStringLiteral("Rechnung März"), chair = QStringLiteral("Office chair"),
                  cafe = QStringLiteral("Café Central"), credit = QStringLiteral("Gutschrift"),
                  empty = QStringLiteral("Empty");
    const struct
    {
        const char16_t* search;
        QStringList titles;
    } cases[] = {
        {u"marz", {rent}},           // accents and case fold in the title
        {u"MÄRZ rechnung", {rent}},  // words are AND-joined
        {u"straße", {credit, rent}}, // the extracted text is searched; ß folds to "ss"
        {u"strasse", {credit, rent}},
        {u"uberweisung", {rent}},
        {u"æsop", {cafe}},    // notes, letters without a decomposition
        {u"µ-tools", {cafe}}, // the micro sign folds like the Greek mu
        {u"@müller", {rent}}, // the contact's title, from its start
        {u"@gmbh", {}},       // one attribute: from the start only
        {u"gmbh", {rent}},    // every attribute: anywhere
        {u"#bu", {chair}},    // the tags
        {u"tag:BÜ", {chair}},
        {u"$aus", {chair}},                  // the category
        {u"#", {chair}},                     // an empty tag word: documents with tags
        {u"r2023", {cafe}},                  // the reference
        {u"usd", {credit}},                  // the currency
        {u"-strasse", {cafe, empty, chair}}, // a minus excludes
        {u"\"ohne betrag\"", {credit}},      // a phrase
        {u">=100", {chair, rent}},           // amounts compare as numbers
        {u">= 100", {}},                     // an operator set apart is a word of its own
        {u"12,5", {cafe}},
        {u"+50", {credit}},                               // a plus before an amount: credits
        {u"-950", {rent}},                                // a minus before an amount: debits
        {u"0", {cafe}},                                   // no amount: a word, found in the reference
        {u"xyz:abc", {cafe, credit, empty, chair, rent}}, // an unknown domain restricts nothing
        {u"", {cafe, credit, empty, chair, rent}},
    };
    for (const auto& c : cases) {
        const QString search = QString::fromUtf16(c.search);
        model.setSearch(search);
        QStringList expected = c.titles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shownTitles(model).join(u'|').toStdString(), expected.join(u'|').toStdString())
            << search.toStdString();
    }
}

TEST_F(DocumentSearchTest, ASearchOnlyPicksAmongTheFetchedRowsAndSavesFetchAgain)
{
    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, QStringLiteral("caf"), {}, {}});
    EXPECT_EQ(shownTitles(model), QStringList{QStringLiteral("Café Central")});

    // Searches typed while the rows are fetched apply to them when they arrive; the last one wins.
    model.refresh();
    model.setSearch(QStringLiteral("o"));
    model.setSearch(QStringLiteral("of"));
    EXPECT_EQ(shownTitles(model), QStringList{QStringLiteral("Office chair")});

    DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
    doc->setValue(QStringLiteral("title"), QStringLiteral("Office lamp"));
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 2 && !model.isLoading(); }));
    model.setSearch(QStringLiteral("lamp"));
    EXPECT_EQ(shownTitles(model), QStringList{QStringLiteral("Office lamp")});
}

TEST(SearchFolding, TheTableFoldsLikeTheStore)
{
    QString latin1;
    for (char16_t c = 1; c < 0x100; ++c)
        latin1.append(QChar(c));
    const QString texts[] = {latin1,
                             QStringLiteral("Straße ÄÖÜ äöü ÉÈÊ çñ ÿ Ø Æ µ ª º ¨´"),
                             QStringLiteral("plain ASCII Text"),
                             QStringLiteral("Łódź and Ελλάδα"),                 // beyond Latin-1
                             QStringLiteral("e\u0301 combining after Latin-1"), // a mark of its own
                             QString()};
    for (const QString& text : texts)
        EXPECT_EQ(textfolding::foldedUtf8(text),
                  textfolding::fold(text, textfolding::CaseInsensitive | textfolding::DiacriticInsensitive).toUtf8())
            << text.toStdString();
}
