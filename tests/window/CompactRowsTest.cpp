#include "window/DocumentListModel.h"
#include "window/DocumentRow.h"
#include "window/QYTreeFactory.h"

#include "../library/LibraryFixture.h"

#include "foundation/Decimal.h"

namespace {

using librarytest::LibraryFixture;

// Rows whose texts sit side by side in one row, whose contact, category, tags and currency other
// rows share or nearly share, and whose values are absent, empty or present: what the list shows,
// sorts and searches of them must not depend on how the rows keep them.
class CompactRowsTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        auto* moc = library->moc().get();
        const auto contact = [&](const QString& title) {
            return moc->insertNewObject(QStringLiteral("ContactSchema"), {{QStringLiteral("title"), title}})
                ->value(QStringLiteral("uid"))
                .toString();
        };
        const QString customer = contact(QStringLiteral("Kunde Ä")), lookalike = contact(QStringLiteral("kunde a"));

        add("alpha", QStringLiteral("Alpha"), Decimal(10), 3, [&](DocumentSchema* d) {
            d->setValue(QStringLiteral("name"), QStringLiteral("Beta"));
            d->setValue(QStringLiteral("contact"), customer);
            d->zqAssignCategory(QStringLiteral("Büro"));
            d->zqTagsSetByString({QStringLiteral("Rot")});
            d->setValue(QStringLiteral("confirmed"), false);
        });
        add("gamma", QStringLiteral("Gamma"), std::nullopt, 1, [&](DocumentSchema* d) {
            d->setValue(QStringLiteral("contact"), customer);
            d->zqAssignCategory(QStringLiteral("Büro"));
            d->zqTagsSetByString({QStringLiteral("Rot")});
            d->setValue(QStringLiteral("notes"), QStringLiteral("Straße"));
            d->setValue(QStringLiteral("confirmed"), true);
        });
        add("empty", QStringLiteral(""), Decimal(0), 5,
            [&](DocumentSchema* d) { d->setValue(QStringLiteral("currencyCode"), QStringLiteral("")); });
        add("absent", QVariant(), std::nullopt, 4, [&](DocumentSchema* d) {
            d->setValue(QStringLiteral("currencyCode"), QVariant());
            d->setValue(QStringLiteral("content"), QStringLiteral("Ærger im Büro"));
        });
        add("delta", QStringLiteral("Delta"), Decimal(20), 2, [&](DocumentSchema* d) {
            d->setValue(QStringLiteral("contact"), lookalike);
            d->zqTagsSetByString({QStringLiteral("Rot"), QStringLiteral("Rosa")});
            d->setValue(QStringLiteral("currencyCode"), QStringLiteral("USD"));
            d->setValue(QStringLiteral("credit"), true);
        });
        ASSERT_TRUE(moc->zqSaveAndHandleError());
    }

    void add(const char* label, const QVariant& title, std::optional<Decimal> gross, int day,
             const std::function<void(DocumentSchema*)>& more)
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(library->moc().get());
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("gross"), gross ? QVariant::fromValue(*gross) : QVariant());
        doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        doc->setValue(QStringLiteral("date"), QDateTime(QDate(2024, 3, day), QTime(12, 0), Qt::UTC));
        more(doc);
        labels.insert(doc->value(QStringLiteral("uid")).toString(), QString::fromLatin1(label));
    }

    // The labels of the shown rows, in their order, once the query in flight has ended.
    QStringList shown(DocumentListModel& model)
    {
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !model.isLoading(); }));
        QStringList list;
        for (int i = 0; i < model.rowCount(); ++i)
            list.append(labels.value(model.uidAt(i)));
        return list;
    }

    QString uidOf(const QString& label) const { return labels.key(label); }

    QYTabrinoLibraryPtr library;
    QHash<QString, QString> labels; // by uid
};

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QStringList names(std::initializer_list<const char*> labels)
{
    QStringList list;
    for (const char* label : labels)
        list.append(QString::fromLatin1(label));
    return list;
}

} // namespace

TEST_F(CompactRowsTest, SearchesSeeEachTextOnItsOwnAndSharedTextsAsTheirRows)
{
    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("date"))}, {}});
    ASSERT_EQ(shown(model).size(), 5);

    const QString empty = uidOf(QStringLiteral("empty"));
    const struct
    {
        QString search;
        QStringList found;
    } cases[] = {
        {QStringLiteral("beta"), names({"alpha"})}, // the reference
        {QStringLiteral("habe"), names({})},        // title and reference do not run into each other
        {QStringLiteral("beta") + uidOf(QStringLiteral("alpha")).left(3), names({})}, // nor reference and id
        {QStringLiteral("@kunde a"), names({"alpha", "delta", "gamma"})},             // two contacts that fold alike
        {QStringLiteral("@KUNDE Ä"), names({"alpha", "delta", "gamma"})},
        {QStringLiteral("$buro"), names({"alpha", "gamma"})},          // a category two rows share
        {QStringLiteral("büro"), names({"absent", "alpha", "gamma"})}, // ... and the same word in a content
        {QStringLiteral("#ro"), names({"alpha", "delta", "gamma"})},   // the joined tags, from their start
        {QStringLiteral("rosa"), names({"delta"})},
        {QStringLiteral("#"), names({"alpha", "delta", "gamma"})}, // an empty tag word: the rows with tags
        {QStringLiteral("-#"), names({"absent", "empty"})},
        {QStringLiteral("eur"), names({"alpha", "gamma"})}, // an empty currency and an absent one hold no word
        {QStringLiteral("usd"), names({"delta"})},
        {QStringLiteral("strasse"), names({"gamma"})},
        {QStringLiteral("aerger"), names({})}, // Æ is a letter of its own
        {QStringLiteral("ærger"), names({"absent"})},
        {QStringLiteral("-kunde"), names({"absent", "empty"})},
        {QStringLiteral(">=15"), names({"delta"})}, // amounts: absent and zero ones never match
        {QStringLiteral("<15"), names({"alpha"})},
        {QStringLiteral("+20"), names({"delta"})},
        {QStringLiteral("-10"), names({"alpha"})},
        {QStringLiteral("§") + empty.left(8), names({"empty"})}, // the id, from its start
        {QStringLiteral("id:") + empty.left(8).toUpper(), names({"empty"})},
        {QString(), names({"absent", "alpha", "delta", "empty", "gamma"})},
    };
    for (const auto& c : cases) {
        model.setSearch(c.search);
        EXPECT_EQ(sorted(shown(model)), sorted(c.found)) << c.search.toStdString();
    }
}

TEST_F(CompactRowsTest, ColumnsSortWithAbsentValuesFirst)
{
    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("date"))}, {}});
    EXPECT_EQ(shown(model), names({"gamma", "delta", "alpha", "absent", "empty"}));

    const struct
    {
        DocumentListModel::Column column;
        Qt::SortOrder order;
        QStringList rows;
    } cases[] = {
        {DocumentListModel::TitleColumn, Qt::AscendingOrder, names({"absent", "empty", "alpha", "delta", "gamma"})},
        {DocumentListModel::TitleColumn, Qt::DescendingOrder, names({"gamma", "delta", "alpha", "empty", "absent"})},
        // Rows without a contact have an empty title; equal ones keep the node's order.
        {DocumentListModel::ContactColumn, Qt::AscendingOrder, names({"absent", "empty", "delta", "gamma", "alpha"})},
        {DocumentListModel::DateColumn, Qt::DescendingOrder, names({"empty", "absent", "alpha", "delta", "gamma"})},
        {DocumentListModel::AmountColumn, Qt::AscendingOrder, names({"gamma", "absent", "empty", "alpha", "delta"})},
        {DocumentListModel::AmountColumn, Qt::DescendingOrder, names({"delta", "alpha", "empty", "gamma", "absent"})},
    };
    for (const auto& c : cases) {
        model.sort(c.column, c.order);
        EXPECT_EQ(shown(model), c.rows) << c.column << ' ' << c.order;
    }
}

TEST_F(CompactRowsTest, ValuesAreAbsentWhereTheDocumentHasNone)
{
    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("date"))}, {}});
    const QStringList rows = shown(model);
    const auto row = [&](const char* label) { return model.rowAt(int(rows.indexOf(QString::fromLatin1(label)))); };
    ASSERT_TRUE(row("alpha") && row("gamma") && row("empty") && row("absent") && row("delta"));

    EXPECT_EQ(row("alpha")->value(QStringLiteral("gross")).value<Decimal>(), Decimal(10));
    EXPECT_FALSE(row("gamma")->value(QStringLiteral("gross")).isValid());
    EXPECT_EQ(row("empty")->value(QStringLiteral("gross")).value<Decimal>(), Decimal(0));
    EXPECT_EQ(row("alpha")->value(QStringLiteral("confirmed")), QVariant(false));
    EXPECT_EQ(row("gamma")->value(QStringLiteral("confirmed")), QVariant(true));
    EXPECT_EQ(row("delta")->value(QStringLiteral("credit")), QVariant(true));
    EXPECT_EQ(row("empty")->value(QStringLiteral("currencyCode")), QVariant(QStringLiteral("")));
    EXPECT_FALSE(row("absent")->value(QStringLiteral("currencyCode")).isValid());
    EXPECT_FALSE(row("absent")->value(QStringLiteral("title")).isValid());
    EXPECT_EQ(row("delta")->text("zqContactTitle"), QStringLiteral("kunde a"));
    EXPECT_EQ(row("gamma")->text("zqCategoryTitle"), QStringLiteral("Büro"));
    EXPECT_EQ(row("absent")->value(QStringLiteral("date")).toDateTime(),
              QDateTime(QDate(2024, 3, 4), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(row("gamma")->text("uid"), uidOf(QStringLiteral("gamma")));

    // The columns as the table shows them.
    const int delta = int(rows.indexOf(QStringLiteral("delta")));
    EXPECT_EQ(model.index(delta, DocumentListModel::TitleColumn).data().toString(), QStringLiteral("Delta"));
    EXPECT_EQ(model.index(delta, DocumentListModel::ContactColumn).data().toString(), QStringLiteral("kunde a"));
    EXPECT_FALSE(model.index(delta, DocumentListModel::AmountColumn).data().isValid())
        << "a foreign amount without its conversion is not one of the library's currency";
    EXPECT_FALSE(
        model.index(int(rows.indexOf(QStringLiteral("gamma"))), DocumentListModel::AmountColumn).data().isValid());
}
