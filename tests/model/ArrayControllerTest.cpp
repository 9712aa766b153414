/*
 * Checks which records an array controller fetches, which of them it shows, and how a date range
 * treats its two ends. Each test starts from the fixture's fresh store, so the counts cover only
 * records the test made itself.
 */
#include "ModelFixture.h"

#include "model/ArrayController.h"
#include "model/ContactSchema.h"
#include "model/FetchPredicates.h"

using namespace modeltest;

using ArrayControllers = ModelTest;

TEST_F(ArrayControllers, NotDeletedContentFilteredForDisplay)
{
    // This record stays in the store, so the second controller has to leave it out of its counts
    // as well.
    newRecord<ContactSchema>(u"gone"_qs)->setZqIsDeleted(true);
    auto empty = ArrayController::arrayController(moc, u"ContactSchema"_qs);
    EXPECT_TRUE(empty->content().isEmpty());

    newRecord<ContactSchema>(u"b"_qs);
    newRecord<ContactSchema>(u"A"_qs)->setZqIsArchived(true);
    auto controller = ArrayController::arrayController(
        moc, u"ContactSchema"_qs, Predicate::parse(kNotDeletedNotArchivedPredicate),
        {SortDescriptor(u"title"_qs, true, SortDescriptor::Comparison::LocalizedCaseInsensitive)});
    ASSERT_EQ(controller->content().size(), 2) << "archived records are fetched";
    EXPECT_EQ(static_cast<BaseSchema*>(controller->content().first())->title(), u"A"_qs);
    ASSERT_EQ(controller->arrangedObjects().size(), 1) << "and filtered out for display";
    EXPECT_EQ(static_cast<BaseSchema*>(controller->arrangedObjects().first())->title(), u"b"_qs);

    // The controller already exists when this record is made. Once the pending changes are
    // processed, its shown list grows from b to b and c.
    newRecord<ContactSchema>(u"c"_qs);
    moc->processPendingChanges();
    EXPECT_EQ(controller->arrangedObjects().size(), 2) << "refetched after a change";
}

TEST_F(ArrayControllers, DateRangeStartInclusiveEndExclusive)
{
    const QDateTime jan = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime feb = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    DocumentSchema* first = newDocument();
    first->setValue(u"date"_qs, jan);
    DocumentSchema* next = newDocument();
    next->setValue(u"date"_qs, feb);
    next->setValue(u"paymentDate"_qs, jan);

    // The last argument picks the attribute: false compares date, true compares paymentDate.
    const PredicatePtr byDate = betweenDates(jan, feb, false);
    ASSERT_TRUE(byDate->validate(first->entity()));
    EXPECT_TRUE(byDate->evaluate(*first));
    // This date is exactly the end of the range and falls outside, while a date exactly at the
    // start is inside.
    EXPECT_FALSE(byDate->evaluate(*next));
    const PredicatePtr byPayment = betweenDates(jan, feb, true);
    ASSERT_TRUE(byPayment->validate(first->entity()));
    EXPECT_FALSE(byPayment->evaluate(*first)) << "unpaid documents are in no payment range";
    EXPECT_TRUE(byPayment->evaluate(*next));
    EXPECT_EQ(moc->zqCount(u"DocumentSchema"_qs, byDate), 1);
}
