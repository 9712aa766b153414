#include "app/QYGlobal.h"
#include "app/ReminderPlan.h"

#include "foundation/UserDefaults.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList texts(const QList<QDateTime>& dates)
{
    QStringList list;
    for (const QDateTime& d : dates)
        list << d.toString(QStringLiteral("yyyy-MM-dd ddd HH:mm"));
    return list;
}

TEST(ReminderPlanTest, SixRemindersPerSetting)
{
    const QDateTime may10(QDate(2024, 5, 10), QTime(15, 0)); // a Friday
    struct Case
    {
        int period;
        bool end;
        QStringList expected;
    } cases[] = {
        // quarterly, beginning: first working days of Jul, Oct, Jan, Apr, Jul, Oct
        {2,
         false,
         {QStringLiteral("2024-07-01 Mon 10:00"), QStringLiteral("2024-10-01 Tue 10:00"),
          QStringLiteral("2025-01-01 Wed 10:00"), QStringLiteral("2025-04-01 Tue 10:00"),
          QStringLiteral("2025-07-01 Tue 10:00"), QStringLiteral("2025-10-01 Wed 10:00")}},
        // quarterly, end: last working days of Jun, Sep, Dec, Mar, Jun, Sep
        {2,
         true,
         {QStringLiteral("2024-06-28 Fri 10:00"), QStringLiteral("2024-09-30 Mon 10:00"),
          QStringLiteral("2024-12-31 Tue 10:00"), QStringLiteral("2025-03-31 Mon 10:00"),
          QStringLiteral("2025-06-30 Mon 10:00"), QStringLiteral("2025-09-30 Tue 10:00")}},
        // monthly, beginning: the current month is skipped; June 1st 2024 is a Saturday
        {1,
         false,
         {QStringLiteral("2024-06-03 Mon 10:00"), QStringLiteral("2024-07-01 Mon 10:00"),
          QStringLiteral("2024-08-01 Thu 10:00"), QStringLiteral("2024-09-02 Mon 10:00"),
          QStringLiteral("2024-10-01 Tue 10:00"), QStringLiteral("2024-11-01 Fri 10:00")}},
        // weekly, end: Fridays from tomorrow on
        {0,
         true,
         {QStringLiteral("2024-05-17 Fri 10:00"), QStringLiteral("2024-05-24 Fri 10:00"),
          QStringLiteral("2024-05-31 Fri 10:00"), QStringLiteral("2024-06-07 Fri 10:00"),
          QStringLiteral("2024-06-14 Fri 10:00"), QStringLiteral("2024-06-21 Fri 10:00")}},
        // a negative period counts as weekly; Mondays
        {-3,
         false,
         {QStringLiteral("2024-05-13 Mon 10:00"), QStringLiteral("2024-05-20 Mon 10:00"),
          QStringLiteral("2024-05-27 Mon 10:00"), QStringLiteral("2024-06-03 Mon 10:00"),
          QStringLiteral("2024-06-10 Mon 10:00"), QStringLiteral("2024-06-17 Mon 10:00")}},
        // five-month periods, counted from January of each year: Jan-May, Jun-Oct, Nov-Mar, then the
        // next year starts again with Jan-May
        {5,
         true,
         {QStringLiteral("2024-05-31 Fri 10:00"), QStringLiteral("2024-10-31 Thu 10:00"),
          QStringLiteral("2025-03-31 Mon 10:00"), QStringLiteral("2025-05-30 Fri 10:00"),
          QStringLiteral("2025-10-31 Fri 10:00"), QStringLiteral("2026-03-31 Tue 10:00")}},
    };
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases)
        EXPECT_EQ(texts(ReminderPlan::dates(may10, c.period, c.end)), c.expected) << c.period << " " << c.end;
}

TEST(QYGlobalTest, RemindersOffPlansNone)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
    defaults.setValue(QStringLiteral("ReminderActive"), false);
    QYGlobal::sharedObject().installReminders(defaults, nullptr);
    EXPECT_TRUE(QYGlobal::sharedObject().pendingReminders().isEmpty());
    defaults.setValue(QStringLiteral("ReminderActive"), true);
    QYGlobal::sharedObject().installReminders(defaults, nullptr);
    EXPECT_EQ(QYGlobal::sharedObject().pendingReminders().size(), 6);
}

TEST(QYGlobalTest, PeriodTitles)
{
    QYGlobal& global = QYGlobal::sharedObject();
    EXPECT_EQ(global.titleForDate(QDate(2024, 7, 3), 6), QStringLiteral("2nd semester 2024"));
    EXPECT_EQ(global.titleForDate(QDate(2024, 8, 31), 3), QStringLiteral("3rd quarter 2024"));
    EXPECT_EQ(global.titleForDate(QDate(2024, 9, 1), 4), QStringLiteral("3rd trimester 2024"));
    EXPECT_EQ(global.datePeriodNames().value(1).size(), 12);
    EXPECT_NEAR(QYGlobal::defaultPaperSize().width(), 595, 1); // A4 outside North America
}

// The user's data folder, also from inside a sandbox whose data folder is its own.
TEST(QYGlobalTest, UserLibraryFolder)
{
    const struct
    {
        const char* dataHome;
        const char* expected;
    } cases[] = {
        {"", "/home/anna/.local/share"},
        {"relative/share", "/home/anna/.local/share"}, // not absolute: ignored, as the desktop does
        {"/data/anna/share/", "/data/anna/share"},
        {"/home/anna/.var/app/org.example.Papyrant/data", "/home/anna/.local/share"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QYGlobal::userLibraryFolder(QString::fromUtf8(c.dataHome), QStringLiteral("/home/anna")),
                  QString::fromUtf8(c.expected))
            << c.dataHome;
}

} // namespace
