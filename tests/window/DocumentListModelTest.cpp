#include "window/DocumentListModel.h"
#include "window/QYTreeFactory.h"

#include "../library/LibraryFixture.h"
#include "ShownTitles.h"

#include "foundation/Decimal.h"

#include <QItemSelectionModel>

namespace {

using librarytest::LibraryFixture;

class DocumentListModelTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        library = open(computerA);
        ASSERT_TRUE(library);
        rent = add(QStringLiteral("Rent March"), Decimal(950));
        chair = add(QStringLiteral("Office chair"), Decimal(120));
        cafe = add(QStringLiteral("Café Central"), Decimal(12));
    }

    QString add(const QString& title, const Decimal& gross)
    {
        const QString uid = addDocument(*library, title, librarytest::pdfBytes(title.toUtf8()));
        DocumentSchema* doc = document(*library, uid);
        EXPECT_TRUE(doc);
        if (doc) {
            doc->setValue(QStringLiteral("gross"), QVariant::fromValue(gross));
            doc->setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
        }
        EXPECT_TRUE(library->moc()->zqSaveAndHandleError());
        return uid;
    }

    void setArchived(const QString& uid, bool archived)
    {
        document(*library, uid)->setValue(QStringLiteral("archived"), archived);
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }

    QYTabrinoLibraryPtr library;
    QString rent, chair, cafe;
};

} // namespace

TEST_F(DocumentListModelTest, NodeSearchAndSortRunOffTheMainThread)
{
    DocumentListModel model(library->moc());
    DocumentListQuery query;
    query.node = QYTreeFactory::liveFilter();
    query.sorting = {SortDescriptor(QStringLiteral("title"))};
    model.setQuery(query);
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Café Central"), QStringLiteral("Office chair"),
                                               QStringLiteral("Rent March")}));

    // Case and accents are ignored; amounts compare as numbers.
    model.setSearch(QStringLiteral("CAFE"));
    EXPECT_EQ(shownTitles(model), QStringList{QStringLiteral("Café Central")});
    model.setSearch(QStringLiteral(">=100"));
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Office chair"), QStringLiteral("Rent March")}));
    model.setSearch(QStringLiteral("-rent"));
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Café Central"), QStringLiteral("Office chair")}));

    // A newer query supersedes one in flight: only its rows arrive.
    model.setSearch(QStringLiteral("chair"));
    model.setSearch(QString());
    EXPECT_EQ(shownTitles(model).size(), 3);

    model.sort(DocumentListModel::AmountColumn, Qt::DescendingOrder);
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Rent March"), QStringLiteral("Office chair"),
                                               QStringLiteral("Café Central")}));

    // The filter bar narrows the node further.
    model.setFilter(Predicate::parse(QStringLiteral("gross < 100")));
    EXPECT_EQ(shownTitles(model), QStringList{QStringLiteral("Café Central")});
}

TEST_F(DocumentListModelTest, SavesRefreshTheListSoTrashAndRestoreShow)
{
    DocumentListModel live(library->moc());
    DocumentListModel trash(library->moc());
    live.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    trash.setQuery({QYTreeFactory::archivedFilter(), nullptr, {}, {}, {}});
    EXPECT_EQ(shownTitles(live).size(), 3);
    EXPECT_TRUE(shownTitles(trash).isEmpty());

    setArchived(chair, true);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return live.rowCount() == 2 && trash.rowCount() == 1; }));
    EXPECT_EQ(trash.uidAt(0), chair);
    EXPECT_EQ(live.rowOfUid(chair), -1);

    setArchived(chair, false);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return live.rowCount() == 3 && trash.rowCount() == 0; }));
    EXPECT_EQ(shownTitles(live)[1], QStringLiteral("Office chair"));
}

TEST_F(DocumentListModelTest, TheAmountColumnIsInTheLibrarysCurrencyOrEmpty)
{
    ASSERT_EQ(library->currency(), QStringLiteral("EUR"));
    const QString none = add(QStringLiteral("No amount"), Decimal(0));
    document(*library, none)->setValue(QStringLiteral("gross"), QVariant());
    const QString kronor = add(QStringLiteral("Kronor"), Decimal::fromString(u"2416.16"));
    document(*library, kronor)->setValue(QStringLiteral("currencyCode"), QStringLiteral("SEK"));
    const QString dollars = add(QStringLiteral("Dollars"), Decimal::fromString(u"1234.5"));
    DocumentSchema* converted = document(*library, dollars);
    converted->setValue(QStringLiteral("currencyCode"), QStringLiteral("USD"));
    converted->setValue(QStringLiteral("amount"), QVariant::fromValue(Decimal::fromString(u"1141.25")));
    converted->setValue(QStringLiteral("exchangeRate"), QVariant::fromValue(Decimal::fromString(u"0.9245")));
    const QString refund = add(QStringLiteral("Refund"), Decimal::fromString(u"-0.5"));
    const QString plain = add(QStringLiteral("Contract"), Decimal(40));
    document(*library, plain)->setZqIsDocument(true);
    ASSERT_TRUE(library->moc()->zqSaveAndHandleError());

    DocumentListModel model(library->moc());
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {}, {}});
    shownTitles(model);
    const auto amount = [&](const QString& uid) {
        return model.data(model.index(model.rowOfUid(uid), DocumentListModel::AmountColumn)).toString();
    };
    EXPECT_EQ(amount(cafe), QStringLiteral("12.00"));
    EXPECT_EQ(amount(dollars), QStringLiteral("1,141.25")) << "its conversion";
    EXPECT_EQ(amount(kronor), QString()) << "never the foreign figure";
    EXPECT_EQ(amount(refund), QStringLiteral("-0.50"));
    EXPECT_EQ(amount(none), QString());
    EXPECT_EQ(amount(plain), QString());
}

TEST_F(DocumentListModelTest, ANewNodeShowsItsFirstScreenfulAndThenTheOtherRowsBelowIt)
{
    // More documents than a screenful, made as records (their files play no part in the list).
    const int count = int(DocumentListModel::kFirstRows) + 30;
    ManagedObjectContextPtr moc = library->moc();
    moc->performAndWait([&] {
        for (int i = 0; i < count; ++i) {
            ManagedObject* doc = moc->insertNewObject(QStringLiteral("DocumentSchema"));
            doc->setValue(QStringLiteral("uid"), QStringLiteral("bulk-%1").arg(i, 4, 10, QLatin1Char('0')));
            doc->setValue(QStringLiteral("title"), QStringLiteral("Bulk %1").arg(i, 4, 10, QLatin1Char('0')));
        }
    });
    ASSERT_TRUE(moc->zqSaveAndHandleError());
    const int all = count + 3;

    DocumentListModel model(library->moc());
    QItemSelectionModel selection(&model);
    QStringList events;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] {
        events.append(QStringLiteral("reset %1").arg(model.rowCount()));
        // What the user selects in the first screenful stays selected once the rest is there.
        if (model.rowCount() > 5)
            selection.select(model.index(5, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&](const QModelIndex&, int first, int last) {
        events.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
    });
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    // A save elsewhere while the rest is on its way neither shows the screenful again nor drops it.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !events.isEmpty(); }));
    if (model.isLoading())
        model.refresh();
    ASSERT_EQ(shownTitles(model).size(), all);
    EXPECT_EQ(events, (QStringList{QStringLiteral("reset %1").arg(DocumentListModel::kFirstRows),
                                   QStringLiteral("insert %1-%2").arg(DocumentListModel::kFirstRows).arg(all - 1)}));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().first().row(), 5);
    EXPECT_EQ(model.uidAt(5), QStringLiteral("bulk-0005"));

    // A refetch of the shown node replaces the rows once all are there; so does a search.
    events.clear();
    model.refresh();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !events.isEmpty() && !model.isLoading(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("reset %1").arg(all)});
    events.clear();
    model.setSearch(QStringLiteral("bulk"));
    EXPECT_EQ(shownTitles(model).size(), count);
    EXPECT_EQ(events, QStringList{QStringLiteral("reset %1").arg(count)});

    // A new node with a search shows the matches among its first rows first (here the three
    // other documents come first, "Rent March", "Office chair" and "Café Central").
    events.clear();
    model.setQuery({QYTreeFactory::liveFilter(),
                    nullptr,
                    QStringLiteral("bulk"),
                    {SortDescriptor(QStringLiteral("title"), false)},
                    {}});
    ASSERT_EQ(shownTitles(model).size(), count);
    EXPECT_EQ(model.uidAt(0), QStringLiteral("bulk-%1").arg(count - 1, 4, 10, QLatin1Char('0')));
    const qint64 firstMatches = DocumentListModel::kFirstRows - 3;
    EXPECT_EQ(events, (QStringList{QStringLiteral("reset %1").arg(firstMatches),
                                   QStringLiteral("insert %1-%2").arg(firstMatches).arg(count - 1)}));
}
