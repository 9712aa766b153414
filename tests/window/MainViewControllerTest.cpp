#include "window/MainViewController.h"
#include "window/SourceTreeModel.h"

#include "../library/LibraryFixture.h"
#include "support/MainLoop.h"

#include "foundation/UserDefaults.h"
#include "model/DocumentSchema.h"

#include <QTimeZone>

namespace {

using librarytest::LibraryFixture;

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(12, 0), QTimeZone::utc());
}

// Every node of the tree, depth first, with its badge; a line each.
std::string snapshot(const QList<QYTreeObjectPtr>& nodes)
{
    std::string lines;
    for (const QYTreeObjectPtr& node : nodes)
        lines += (node->uid() + u' ' + node->badge()).toStdString() + '\n' + snapshot(node->children());
    return lines;
}

// A source list kept by its controller.
struct Following
{
    explicit Following(const ManagedObjectContextPtr& moc) : controller(moc, &model, {}) { controller.start(); }
    bool counted() const
    {
        return controller.treesApplied() > 0 && controller.badgePasses() > 0 && !controller.isBuilding();
    }
    SourceTreeModel model;
    MainViewController controller;
};

// Documents in 2023 and 2024, the badges counting the unconfirmed ones.
class MainViewControllerTest : public LibraryFixture
{
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        UserDefaults::standard().setValue(QStringLiteral("ShowUnconfirmed"), true);
        library = open(computerA);
        ASSERT_TRUE(library);
        first = make(at(2023, 5, 2), false);
        second = make(at(2024, 2, 10), true);
        ASSERT_TRUE(library->moc()->zqSaveAndHandleError());
    }
    void TearDown() override
    {
        UserDefaults::standard().setValue(QStringLiteral("ShowUnconfirmed"), QVariant());
        LibraryFixture::TearDown();
    }

    static QString make(ManagedObjectContext& context, const QVariant& date, bool confirmed,
                        const QDateTime& group = {})
    {
        DocumentSchema* doc = DocumentSchema::zqMakeDocumentSchema(&context);
        doc->setValue(QStringLiteral("date"), date);
        doc->setValue(QStringLiteral("confirmed"), confirmed);
        if (group.isValid())
            doc->setValue(QStringLiteral("importGroupDate"), group);
        return doc->value(QStringLiteral("uid")).toString();
    }
    QString make(const QVariant& date, bool confirmed) { return make(*library->moc(), date, confirmed); }
    static void set(ManagedObjectContext& context, const QString& uid, const char* key, const QVariant& value)
    {
        BaseSchema::zqGetRecord<DocumentSchema>(&context, uid)->setValue(QString::fromLatin1(key), value);
    }
    // Changes made as an import makes them, saved through the library's context.
    void saveAsImport(const std::function<void(ManagedObjectContext&)>& change)
    {
        const ManagedObjectContextPtr child = library->moc()->zqPrivateMOC();
        child->setChangeOrigin(ChangeOrigin::Import);
        child->performAndWait([&] { change(*child); });
        ASSERT_TRUE(child->zqSaveToParent());
    }

    // The followed tree settles with the nodes and badges of a new reading and count of the library.
    testing::AssertionResult showsWhatANewReadingShows(Following& followed)
    {
        Following fresh(library->moc());
        if (!testsupport::pumpUntil([&] { return fresh.counted(); }, 20000))
            return testing::AssertionFailure() << "the new reading was not counted";
        const std::string expected = snapshot(fresh.model.roots());
        if (testsupport::pumpUntil(
                [&] { return !followed.controller.isBuilding() && snapshot(followed.model.roots()) == expected; },
                20000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "followed:\n"
                                           << snapshot(followed.model.roots()) << "a new reading:\n"
                                           << expected;
    }

    QYTabrinoLibraryPtr library;
    QString first, second;
};

} // namespace

// After each of an import's saves the tree and its badges are those a new reading and count of the
// library give; saves that add documents, date them within the years shown or in a new one, or
// confirm them are followed from their changes, without reading the library again.
TEST_F(MainViewControllerTest, TheTreeAndItsBadgesFollowSavedDocumentsAsANewReadingShowsThem)
{
    Following followed(library->moc());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return followed.counted(); }, 20000));
    QString later;
    const QDateTime importStart = QDateTime::currentDateTimeUtc().addDays(1);
    using Change = std::function<void(ManagedObjectContext&)>;
    struct Step
    {
        const char* what;
        Change change;
        bool reads;
    };
    const QList<Step> steps = {
        {"an unconfirmed document in a year shown", [&](ManagedObjectContext& c) { make(c, at(2024, 8, 1), false); },
         false},
        {"an undated one", [&](ManagedObjectContext& c) { later = make(c, QVariant(), false); }, false},
        {"dated in a new year", [&](ManagedObjectContext& c) { set(c, later, "date", at(2026, 1, 5)); }, false},
        {"confirmed", [&](ManagedObjectContext& c) { set(c, first, "confirmed", true); }, false},
        {"a newer import", [&](ManagedObjectContext& c) { make(c, at(2024, 9, 1), false, importStart); }, false},
        {"another of the same import", [&](ManagedObjectContext& c) { make(c, QVariant(), false, importStart); },
         false},
        {"a year left", [&](ManagedObjectContext& c) { set(c, later, "date", at(2023, 6, 1)); }, true},
        {"to the trash", [&](ManagedObjectContext& c) { set(c, second, "archived", true); }, true},
        // From the trash: no node loses a document it shows (the deleted record kept in its place is
        // the engine's, saved with it).
        {"deleted for good",
         [&](ManagedObjectContext& c) { c.deleteObject(BaseSchema::zqGetRecord<DocumentSchema>(&c, second)); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int readings = followed.controller.treeReadings();
        saveAsImport(step.change);
        EXPECT_TRUE(showsWhatANewReadingShows(followed));
        EXPECT_EQ(followed.controller.treeReadings() > readings, step.reads);
    }
}

// An import's saves in quick succession are followed together: those that come just after the tree
// followed one are followed after it, and the tree ends as a new reading shows it.
TEST_F(MainViewControllerTest, SavesComingJustAfterTheTreeFollowedOneAreFollowedToo)
{
    Following followed(library->moc());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return followed.counted(); }, 20000));
    const std::string before = snapshot(followed.model.roots());
    saveAsImport([&](ManagedObjectContext& c) { make(c, at(2024, 8, 1), false); });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return snapshot(followed.model.roots()) != before; }, 20000));
    // Right after: a document in a new year, another confirmed, one more unconfirmed.
    saveAsImport([&](ManagedObjectContext& c) { make(c, at(2026, 1, 5), false); });
    saveAsImport([&](ManagedObjectContext& c) { set(c, first, "confirmed", true); });
    saveAsImport([&](ManagedObjectContext& c) { make(c, at(2023, 3, 1), false); });
    EXPECT_TRUE(showsWhatANewReadingShows(followed));
}
