#include "window/DocumentListModel.h"
#include "window/QYTreeFactory.h"

#include "../library/LibraryFixture.h"
#include "ShownTitles.h"

#include "foundation/Decimal.h"

#include <QItemSelectionModel>
#include <QTimeZone>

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

    // The sync engine's notices of the saves so far are on their way to the main thread: delivered
    // before a list exists, they do not fetch its rows again at a moment the test cannot tell.
    static void deliverNotices() { QCoreApplication::processEvents(); }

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

    deliverNotices();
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

namespace {

QStringList shownUids(const DocumentListModel& model)
{
    QStringList uids;
    for (int i = 0; i < model.rowCount(); ++i)
        uids.append(model.uidAt(i));
    return uids;
}

} // namespace

namespace {

// Changes a private context of the library's makes as an import does, saved through the library's
// context.
void saveAsImport(const ManagedObjectContextPtr& moc, const std::function<void(ManagedObjectContext&)>& change)
{
    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    child->setChangeOrigin(ChangeOrigin::Import);
    child->performAndWait([&] { change(*child); });
    ASSERT_TRUE(child->zqSaveToParent());
}

} // namespace

// An import's saves of documents are fetched alone and put among the rows kept: after each step the
// rows are those a new fetch of the whole node gives, in its order (ties of the sort key in the
// store's order), in a column of the user's and with a search as well; only a renamed contact
// fetches all rows again.
TEST_F(DocumentListModelTest, SavedDocumentsTakeThePlacesAFetchOfTheWholeNodeGivesThem)
{
    ManagedObjectContextPtr moc = library->moc();
    const QDateTime march = QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc());
    const auto make = [&](ManagedObjectContext& context, const QString& uid, const QString& title,
                          const QVariant& date) {
        ManagedObject* doc = context.insertNewObject(QStringLiteral("DocumentSchema"));
        doc->setValue(QStringLiteral("uid"), uid);
        doc->setValue(QStringLiteral("title"), title);
        doc->setValue(QStringLiteral("date"), date);
    };
    const auto set = [](ManagedObjectContext& context, const QString& uid, const char* key, const QVariant& value) {
        BaseSchema::zqGetRecord<DocumentSchema>(&context, uid)->setValue(QString::fromLatin1(key), value);
    };
    ManagedObject* contact = nullptr;
    moc->performAndWait([&] {
        contact = moc->insertNewObject(QStringLiteral("ContactSchema"));
        contact->setValue(QStringLiteral("uid"), QStringLiteral("c-1"));
        contact->setValue(QStringLiteral("title"), QStringLiteral("Stationer"));
        set(*moc, chair, "date", march);
        set(*moc, chair, "contact", QStringLiteral("c-1"));
        set(*moc, rent, "date", march);
    });
    ASSERT_TRUE(moc->zqSaveAndHandleError());

    const QList<DocumentListQuery> queries = {
        {QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("date"))}, {}},
        {QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("dateCreated"), false)}, {}},
        {QYTreeFactory::archivedFilter(), nullptr, {}, {}, {}},
        {QYTreeFactory::liveFilter(),
         nullptr,
         QStringLiteral("er"),
         {SortDescriptor(QStringLiteral("date"))},
         SortDescriptor(QStringLiteral("title"), false)},
    };
    deliverNotices();
    std::vector<std::unique_ptr<DocumentListModel>> models;
    for (const DocumentListQuery& query : queries) {
        models.push_back(std::make_unique<DocumentListModel>(moc));
        models.back()->setQuery(query);
        shownTitles(*models.back());
    }

    struct Step
    {
        const char* what;
        std::function<void(ManagedObjectContext&)> change;
        // Made in the library's context, as the user makes it.
        bool wholeFetch = false;
    };
    const QList<Step> steps = {
        {"documents inserted, tying on the date and without one",
         [&](ManagedObjectContext& c) {
             make(c, QStringLiteral("new-1"), QStringLiteral("Paper"), march);
             make(c, QStringLiteral("new-2"), QStringLiteral("Ink"), march);
             make(c, QStringLiteral("new-3"), QStringLiteral("Toner"), QVariant());
         }},
        {"a date moves a document",
         [&](ManagedObjectContext& c) { set(c, QStringLiteral("new-1"), "date", march.addYears(-1)); }},
        {"a title takes one out of the search",
         [&](ManagedObjectContext& c) { set(c, QStringLiteral("new-1"), "title", QStringLiteral("Pens")); }},
        {"a contact's document enters the search by its contact",
         [&](ManagedObjectContext& c) { set(c, cafe, "contact", QStringLiteral("c-1")); }},
        {"to the trash", [&](ManagedObjectContext& c) { set(c, rent, "archived", true); }},
        {"back from the trash", [&](ManagedObjectContext& c) { set(c, rent, "archived", false); }},
        {"deleted for good",
         [&](ManagedObjectContext& c) {
             c.deleteObject(BaseSchema::zqGetRecord<DocumentSchema>(&c, QStringLiteral("new-2")));
         }},
        {"a renamed contact",
         [&](ManagedObjectContext&) { contact->setValue(QStringLiteral("title"), QStringLiteral("Paper shop")); },
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<int> fetches;
        for (const auto& model : models)
            fetches.push_back(model->wholeFetches());
        if (step.wholeFetch) {
            moc->performAndWait([&] { step.change(*moc); });
            ASSERT_TRUE(moc->zqSaveAndHandleError());
        } else {
            saveAsImport(moc, step.change);
        }
        for (size_t i = 0; i < models.size(); ++i) {
            SCOPED_TRACE(i);
            DocumentListModel fresh(moc);
            fresh.setQuery(queries[int(i)]);
            shownTitles(fresh);
            const QStringList expected = shownUids(fresh);
            EXPECT_TRUE(
                testsupport::pumpUntil([&] { return !models[i]->isLoading() && shownUids(*models[i]) == expected; }));
            EXPECT_EQ(shownUids(*models[i]), expected);
            EXPECT_EQ(models[i]->wholeFetches() > fetches[i], step.wholeFetch);
        }
    }
    // The rows fetched alone show what they hold now.
    EXPECT_EQ(models[0]->rowAt(models[0]->rowOfUid(QStringLiteral("new-1")))->title(), QStringLiteral("Pens"));
    EXPECT_EQ(models[0]->rowAt(models[0]->rowOfUid(chair))->contactTitle(), QStringLiteral("Paper shop"));
}

// An import's saves during a fetch wait for it and are fetched together after it.
TEST_F(DocumentListModelTest, SavesDuringAFetchAreTakenTogether)
{
    ManagedObjectContextPtr moc = library->moc();
    deliverNotices();
    DocumentListModel model(moc);
    int ready = 0;
    QObject::connect(&model, &DocumentListModel::rowsReady, &model, [&] { ++ready; });
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    ASSERT_EQ(shownTitles(model).size(), 3);
    const int fetches = model.wholeFetches();
    ready = 0;
    for (int i = 0; i < 20; ++i)
        saveAsImport(moc, [&](ManagedObjectContext& c) {
            ManagedObject* doc = c.insertNewObject(QStringLiteral("DocumentSchema"));
            doc->setValue(QStringLiteral("uid"), QStringLiteral("save-%1").arg(i, 2, 10, QLatin1Char('0')));
            doc->setValue(QStringLiteral("title"), QStringLiteral("Save %1").arg(i, 2, 10, QLatin1Char('0')));
        });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 23 && !model.isLoading(); }, 20000));
    EXPECT_EQ(model.wholeFetches(), fetches);
    EXPECT_LT(ready, 20);
    EXPECT_EQ(model.uidAt(3), QStringLiteral("save-00"));
}

// Saves in quick succession (an import's) are shown together, at most once an interval: the first at
// once, the ones that come while the rows it brought are fresh after them. None is lost, and until
// the last is in the rows count as loading.
TEST_F(DocumentListModelTest, SavesComingJustAfterTheListTookOneInAreShownToo)
{
    ManagedObjectContextPtr moc = library->moc();
    deliverNotices();
    DocumentListModel model(moc);
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    ASSERT_EQ(shownTitles(model).size(), 3);
    const int fetches = model.wholeFetches();
    const auto insert = [&](const QString& uid, const QString& title) {
        saveAsImport(moc, [&](ManagedObjectContext& c) {
            ManagedObject* doc = c.insertNewObject(QStringLiteral("DocumentSchema"));
            doc->setValue(QStringLiteral("uid"), uid);
            doc->setValue(QStringLiteral("title"), title);
        });
    };
    insert(QStringLiteral("early"), QStringLiteral("An early save"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowOfUid(QStringLiteral("early")) >= 0; }));
    // Right after the list took the first in: a rename, a document to the trash and a new one.
    saveAsImport(moc, [&](ManagedObjectContext& c) {
        BaseSchema::zqGetRecord<DocumentSchema>(&c, QStringLiteral("early"))
            ->setValue(QStringLiteral("title"), QStringLiteral("Zebra crossing"));
    });
    setArchived(rent, true);
    insert(QStringLiteral("late"), QStringLiteral("Bus ticket"));
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(
        testsupport::pumpUntil([&] { return !model.isLoading() && model.rowOfUid(QStringLiteral("late")) >= 0; }));
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Bus ticket"), QStringLiteral("Café Central"),
                                               QStringLiteral("Office chair"), QStringLiteral("Zebra crossing")}));
    EXPECT_EQ(model.wholeFetches(), fetches);
}

// The rows count as loading until every save made so far is in them, also when the rows of a fetch
// that began before the save arrive first: whoever waits for the list to settle (to select a new
// document, to select all) sees what was saved.
TEST_F(DocumentListModelTest, TheRowsCountAsLoadingUntilEverySaveIsInThem)
{
    for (const bool duringFetch : {false, true}) {
        SCOPED_TRACE(duringFetch ? "saved while the node is fetched" : "saved while the rows are shown");
        const bool archive = !document(*library, chair)->value(QStringLiteral("archived")).toBool();
        DocumentListModel model(library->moc());
        bool saved = false;
        int settledWithout = 0;
        QObject::connect(&model, &DocumentListModel::rowsReady, &model, [&] {
            if (saved && !model.isLoading() && (model.rowOfUid(chair) >= 0) == archive)
                ++settledWithout;
        });
        model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
        if (!duringFetch) {
            ASSERT_EQ(shownTitles(model).size(), archive ? 3 : 2);
        }
        setArchived(chair, archive);
        saved = true;
        EXPECT_TRUE(model.isLoading());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !model.isLoading(); }));
        EXPECT_EQ(model.rowOfUid(chair) >= 0, !archive);
        EXPECT_EQ(settledWithout, 0);
    }
}

// A user's save in the library's context reaches the list once, as its changes: the sync engine's
// notices of the edit (a document to the trash tells the list to update) fetch nothing again, while
// a save elsewhere that the context only takes in as refreshed records still fetches the node.
TEST_F(DocumentListModelTest, AUsersSaveReachesTheListAsItsChangesWithoutAWholeFetch)
{
    ManagedObjectContextPtr moc = library->moc();
    deliverNotices();
    DocumentListModel model(moc);
    model.setQuery({QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}});
    ASSERT_EQ(shownTitles(model).size(), 3);
    // Until the list settled with the chair shown or not, and every notice posted meanwhile is in.
    const auto settled = [&](bool shown) {
        const bool done =
            testsupport::pumpUntil([&] { return !model.isLoading() && (model.rowOfUid(chair) >= 0) == shown; });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return done && testsupport::pumpUntil([&] { return !model.isLoading(); });
    };

    int fetches = model.wholeFetches();
    setArchived(chair, true);
    ASSERT_TRUE(settled(false));
    EXPECT_EQ(model.wholeFetches(), fetches);
    EXPECT_EQ(shownTitles(model), (QStringList{QStringLiteral("Café Central"), QStringLiteral("Rent March")}));

    // Written to the store by another context: the library's context takes it in as refreshed
    // records, which no save of its own reports.
    fetches = model.wholeFetches();
    const ManagedObjectContextPtr elsewhere = moc->zqPrivateMOC();
    elsewhere->performAndWait([&] {
        BaseSchema::zqGetRecord<DocumentSchema>(elsewhere.get(), chair)->setValue(QStringLiteral("archived"), false);
        ASSERT_TRUE(elsewhere->saveDirectlyToStore());
    });
    ASSERT_TRUE(settled(true));
    EXPECT_GT(model.wholeFetches(), fetches);
}

// A fetch that fails ends the loading with the rows kept (none for a new node, whose rows it was to
// read), so that whoever waits for the list goes on; the next save or node fetches again.
TEST_F(DocumentListModelTest, AFailedFetchEndsTheLoadingAndTheNextSaveOrNodeFetchesAgain)
{
    ManagedObjectContextPtr moc = library->moc();
    deliverNotices();
    std::atomic<int> failing{0};
    std::atomic<int> reads{0};
    DocumentListModel model(
        moc,
        [&](const DocumentListQuery& query, ManagedObjectContext& context, const std::atomic<bool>& cancelled,
            qint64 limit, const QSet<QString>* uids) -> StoreResult<std::optional<FetchedRows>> {
            ++reads;
            if (failing > 0) {
                --failing;
                return Failure{StoreError::make(StoreError::Code::SqlFailure, QStringLiteral("disk I/O error"))};
            }
            return query.fetchOrdered(context, cancelled, limit, uids);
        });
    int ready = 0;
    QObject::connect(&model, &DocumentListModel::rowsReady, &model, [&] { ++ready; });
    const DocumentListQuery live{
        QYTreeFactory::liveFilter(), nullptr, {}, {SortDescriptor(QStringLiteral("title"))}, {}};
    // `before`: the reads counted before the step, which may read on its thread before this looks.
    const auto settle = [&](int before) {
        const bool settled = testsupport::pumpUntil([&] { return reads > before && !model.isLoading(); });
        QCoreApplication::processEvents();
        return settled && !model.isLoading();
    };

    // A new node: nothing shown rather than another node's rows.
    int before = reads;
    model.setQuery({QYTreeFactory::archivedFilter(), nullptr, {}, {}, {}});
    ASSERT_TRUE(settle(before));
    setArchived(cafe, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 1 && !model.isLoading(); }));
    failing = 1;
    before = reads;
    model.setQuery(live);
    ASSERT_TRUE(settle(before));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_GT(ready, 0);

    // A save afterwards reads the node again.
    setArchived(cafe, false);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 3 && !model.isLoading(); }));

    // A save whose documents cannot be read keeps the rows shown; the next save reads all again.
    failing = 1;
    before = reads;
    setArchived(chair, true);
    ASSERT_TRUE(settle(before));
    EXPECT_EQ(model.rowCount(), 3);
    setArchived(rent, true);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 1 && !model.isLoading(); }));
    EXPECT_EQ(model.uidAt(0), cafe);

    // What the fetch throws is its failure too, and a new node reads again.
    int throwing = 1;
    DocumentListModel thrown(moc,
                             [&](const DocumentListQuery& query, ManagedObjectContext& context,
                                 const std::atomic<bool>& cancelled, qint64 limit,
                                 const QSet<QString>* uids) -> StoreResult<std::optional<FetchedRows>> {
                                 if (throwing-- > 0)
                                     throw std::bad_alloc();
                                 return query.fetchOrdered(context, cancelled, limit, uids);
                             });
    thrown.setQuery(live);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !thrown.isLoading(); }));
    EXPECT_EQ(thrown.rowCount(), 0);
    thrown.setQuery({QYTreeFactory::archivedFilter(), nullptr, {}, {}, {}});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return thrown.rowCount() == 2 && !thrown.isLoading(); }));
}
