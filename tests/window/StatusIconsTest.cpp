#include "window/StatusIcons.h"
#include "window/PaneChoice.h"

#include <gtest/gtest.h>

namespace {

StatusInput input(const char* node)
{
    StatusInput in;
    in.nodeUid = QString::fromLatin1(node);
    return in;
}

} // namespace

TEST(StatusIcons, StackingOfStarMarkAndUnpaidIcon)
{
    // starred  confirmed  status  receipt paid  showPayment  node
    const struct
    {
        bool starred;
        std::optional<bool> confirmed;
        int statusCode;
        bool receipt, paid, showPayment;
        const char* node;
        bool star;
        int starY;
        const char* mark;
        int markY;
        const char* unpaid;
        int unpaidY;
    } rows[] = {
        {true, false, 0, true, true, false, "all", true, 10, "ListUnconfirmed", 31, "", 20},
        {true, true, 0, true, true, true, "all", true, 20, "", 20, "", 20},
        {false, false, 0, true, true, false, "all", false, 20, "ListUnconfirmed", 20, "", 20},
        // A missing confirmed flag counts as confirmed.
        {false, std::nullopt, 0, true, true, false, "all", false, 20, "", 20, "", 20},
        // Duplicates are marked in the recent imports only.
        {false, true, 333, true, true, false, "filter/recent", false, 20, "ListDuplicate", 20, "", 20},
        {false, true, 333, true, true, false, "all", false, 20, "", 20, "", 20},
        // The unpaid mark: receipts without payment date, only when payments are shown.
        {true, true, 0, true, false, true, "all", true, 10, "", 20, "ListUnpaid", 31},
        {false, true, 0, true, false, false, "all", false, 20, "", 20, "", 20},
        {false, true, 0, false, false, true, "all", false, 20, "", 20, "", 20},
        // An unconfirmed mark hides the unpaid one.
        {false, false, 0, true, false, true, "all", false, 20, "ListUnconfirmed", 20, "", 20},
    };
    for (const auto& row : rows) {
        StatusInput in = input(row.node);
        in.starred = row.starred;
        in.confirmed = row.confirmed;
        in.statusCode = row.statusCode;
        in.receipt = row.receipt;
        in.paid = row.paid;
        in.showPayment = row.showPayment;
        const StatusIcons icons = StatusIcons::forRow(in);
        const std::string why = std::string(row.node) + " star " + (row.starred ? "1" : "0") + " code "
                                + std::to_string(row.statusCode) + " paid " + (row.paid ? "1" : "0");
        EXPECT_EQ(icons.starShown, row.star) << why;
        if (icons.starShown) {
            EXPECT_EQ(icons.starY, row.starY) << why;
        }
        EXPECT_EQ(icons.mark, QString::fromLatin1(row.mark)) << why;
        if (!icons.mark.isEmpty()) {
            EXPECT_EQ(icons.markY, row.markY) << why;
        }
        EXPECT_EQ(icons.unpaid, QString::fromLatin1(row.unpaid)) << why;
        if (!icons.unpaid.isEmpty()) {
            EXPECT_EQ(icons.unpaidY, row.unpaidY) << why;
        }
    }
}

TEST(StatusIcons, UnpaidNodeShowsDueDaysAndColours)
{
    const struct
    {
        qint64 days;
        std::optional<qint64> due;
        const char* image;
    } rows[] = {{-3, std::nullopt, "ListUnpaid"}, {0, std::nullopt, "ListUnpaid"}, {2, 2, "ListUnpaid"},
                {10, 10, "ListUnpaid"},           {11, 11, "ListUnpaidOrange"},    {14, 14, "ListUnpaidOrange"},
                {15, 15, "ListUnpaidRed"}};
    for (const auto& row : rows) {
        StatusInput in = input("filter/notpaid");
        in.starred = true;
        in.confirmed = false;
        in.daysSinceDate = row.days;
        const StatusIcons icons = StatusIcons::forRow(in);
        EXPECT_EQ(icons.dueDays, row.due) << row.days;
        EXPECT_EQ(icons.unpaid, QString::fromLatin1(row.image)) << row.days;
        EXPECT_EQ(icons.unpaidY, StatusIcons::upper);
        EXPECT_FALSE(icons.starShown);
        EXPECT_TRUE(icons.mark.isEmpty());
        EXPECT_EQ(StatusIcons::confirmedImage(in), QString::fromLatin1(row.image));
    }
}

TEST(StatusIcons, OneImageForBoundViews)
{
    StatusInput duplicate = input("filter/recent");
    duplicate.statusCode = 333;
    duplicate.confirmed = false;
    EXPECT_EQ(StatusIcons::confirmedImage(duplicate), QStringLiteral("ListDuplicate"));
    StatusInput unpaid = input("all");
    unpaid.showPayment = true;
    EXPECT_EQ(StatusIcons::confirmedImage(unpaid), QStringLiteral("ListUnpaid"));
    unpaid.paid = true;
    EXPECT_EQ(StatusIcons::confirmedImage(unpaid), QString());
}

TEST(PaneChoice, SelectionDecidesTheRightPane)
{
    const struct
    {
        qsizetype selected, arranged;
        RightPane pane;
    } rows[] = {{1, 1, RightPane::Detail},
                {1, 50, RightPane::Detail},
                {2, 50, RightPane::Dashboard},
                {0, 3, RightPane::Dashboard},
                {0, 0, RightPane::Placeholder}};
    for (const auto& row : rows)
        EXPECT_EQ(rightPaneFor(row.selected, row.arranged), row.pane) << row.selected << "/" << row.arranged;

    EXPECT_TRUE(shouldSelectFirst(true, 0, 4));
    EXPECT_FALSE(shouldSelectFirst(true, 0, 0));
    EXPECT_FALSE(shouldSelectFirst(true, 2, 4));
    EXPECT_FALSE(shouldSelectFirst(false, 0, 4));
}
