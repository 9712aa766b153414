/*
 * Checks how dates are stepped: the first test asks which step an editor command or a key press
 * stands for, the second applies such steps to given dates. A step is a triple of days, months and
 * years, where 1 goes forward and -1 goes back. Both tests run a table of cases through static
 * functions, so they share no state and can run in either order.
 */
#include "detail/DateStepping.h"

#include <gtest/gtest.h>

namespace {

using Step = DateStepping::Step;

QDateTime day(int y, int m, int d)
{
    // Ten o'clock local time handed on as UTC: in some time zones the UTC date is another day, so
    // arithmetic done on the UTC date could miss the expected local day.
    return QDateTime(QDate(y, m, d), QTime(10, 0), Qt::LocalTime).toUTC();
}

TEST(DateStepping, KeysAndCommandsGiveTheirSteps)
{
    struct Case
    {
        const char16_t* command;
        int key;
        Qt::KeyboardModifiers modifiers;
        Step step;
    };
    const Case cases[] = {
        {u"moveUp:", Qt::Key_Up, Qt::NoModifier, {1, 0, 0}},
        {u"moveDown:", Qt::Key_Down, Qt::NoModifier, {-1, 0, 0}},
        {u"moveToBeginningOfParagraph:", Qt::Key_Up, Qt::AltModifier, {0, 1, 0}},
        {u"moveToEndOfParagraph:", Qt::Key_Down, Qt::AltModifier, {0, -1, 0}},
        {u"moveToBeginningOfDocument:", Qt::Key_Up, Qt::ControlModifier, {0, 0, 1}},
        {u"moveToEndOfDocument:", Qt::Key_Down, Qt::ControlModifier, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateStepping::stepForCommand(QString::fromUtf16(c.command)), c.step);
        // Shift is added to each key and must not change the step.
        EXPECT_EQ(DateStepping::stepForKey(c.key, c.modifiers | Qt::ShiftModifier), c.step);
    }
    EXPECT_FALSE(DateStepping::stepForCommand(u"moveLeft:"_qs));
    EXPECT_FALSE(DateStepping::stepForKey(Qt::Key_Left, Qt::NoModifier));
    EXPECT_FALSE(DateStepping::stepForKey(Qt::Key_Up, Qt::AltModifier | Qt::ControlModifier));
}

TEST(DateStepping, CalendarArithmetic)
{
    // Later than each date in the table, so a result taken from it by mistake fails the
    // comparison.
    const QDateTime now = day(2030, 1, 1);
    struct Case
    {
        QDateTime from;
        Step step;
        QDate to;
    };
    // A day the target month lacks becomes that month's last day: 31 March 2024 less one month is
    // 29 February, and 29 February 2024 plus one year is 28 February 2025.
    const Case cases[] = {
        {day(2024, 1, 31), {1, 0, 0}, QDate(2024, 2, 1)},  {day(2024, 3, 15), {0, -1, 0}, QDate(2024, 2, 15)},
        {day(2024, 3, 15), {0, 0, 1}, QDate(2025, 3, 15)}, {day(2024, 3, 31), {0, -1, 0}, QDate(2024, 2, 29)},
        {day(2024, 2, 29), {0, 0, 1}, QDate(2025, 2, 28)}, {day(2024, 1, 1), {-1, 0, 0}, QDate(2023, 12, 31)},
    };
    for (const Case& c : cases) {
        const QDateTime moved = DateStepping::moved(c.from, c.step, now);
        EXPECT_EQ(moved.toLocalTime().date(), c.to) << c.from.toString().toStdString();
        EXPECT_EQ(moved.toLocalTime().time(), QTime(10, 0));
    }
    // An empty date becomes the current moment, not moved.
    EXPECT_EQ(DateStepping::moved(QDateTime(), {1, 0, 0}, now), now);
}

} // namespace
