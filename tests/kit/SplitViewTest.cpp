#include "kit/QYSplitView.h"
#include "kit/QYSplitViewCollapsable.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QApplication>
#include <QPushButton>

#include <cmath>

TEST(SplitLimits, UnsetLimitsFollowFromTheOppositeOnes)
{
    struct Case
    {
        SplitLimits stored;
        double minLeft, maxLeft, minRight, maxRight;
    } cases[] = {
        {{150, 0, 300, 0}, 150, 300, 700, 850},  {{}, 1000, 1000, 1000, 1000},
        {{-5, 0, 0, 0}, 1000, 1000, 1000, 1000}, // a negative limit counts as unset
        {{NAN, 0, 0, 0}, 0, 1000, 1000, 1000},   // not a number answers 0 and derives as 0
        {{0, 0, 0, 2000}, 0, 1000, 1000, 2000},  // a derived limit is never negative
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stored.effectiveMinLeft(1000), c.minLeft);
        EXPECT_EQ(c.stored.effectiveMaxLeft(1000), c.maxLeft);
        EXPECT_EQ(c.stored.effectiveMinRight(1000), c.minRight);
        EXPECT_EQ(c.stored.effectiveMaxRight(1000), c.maxRight);
    }
}

TEST(SplitLimits, ResizingKeepsTheFixedPane)
{
    struct Case
    {
        const char* what;
        SplitLimits limits;
        bool fixRight;
        SplitSizes before;
        double total;
        SplitSizes after;
    } cases[] = {
        {"nothing set: all to the first pane", {}, false, {300, 699}, 1000, {999, 0}},
        {"growing keeps the first", {100, 0, 600, 0}, false, {300, 699}, 1200, {300, 899}},
        {"shrinking below it: W - 1", {100, 0, 600, 0}, false, {300, 699}, 250, {249, 0}},
        {"fixed second pane", {0, 100, 0, 400}, true, {600, 399}, 1200, {800, 399}},
        {"fixed second pane, never below 0", {0, 10, 0, 0}, true, {50, 100}, 60, {0, 59}},
        {"limits round up", {100.2, 0, 600, 0}, false, {50, 949}, 1000, {101, 898}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resizeSplit(c.limits, c.total, 1, c.before, c.fixRight), c.after) << c.what;
}

namespace {

template <class Split>
struct Shown
{
    Split split;
    Shown(int width, const QList<std::pair<const char*, QVariant>>& keys)
    {
        for (const auto& [key, value] : keys)
            split.setProperty(key, value);
        split.addWidget(new QWidget);
        split.addWidget(new QWidget);
        split.resize(width, 100);
        split.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(QYSplitView, KeysAndResizing)
{
    Shown<QYSplitView> s(1000, {{"minleft", 150}, {"MaxLeft", QStringLiteral("300")}});
    EXPECT_EQ(s.split.minLeft(), 150);
    EXPECT_EQ(s.split.maxLeft(), 300);
    EXPECT_EQ(s.split.minRight(), 700);
    EXPECT_EQ(s.split.maxRight(), 850);
    EXPECT_EQ(s.split.handleWidth(), 1);
    EXPECT_EQ(s.split.paneSizes().first + s.split.paneSizes().second, 999);
    EXPECT_GE(s.split.paneSizes().first, 150);
    EXPECT_LE(s.split.paneSizes().first, 300);

    const double first = s.split.paneSizes().first;
    s.split.resize(1200, 100);
    QApplication::processEvents();
    EXPECT_EQ(s.split.paneSizes().first, first);
    EXPECT_EQ(s.split.paneSizes().second, 1200 - first - 1);

    Shown<QYSplitView> fixed(600, {{"fixBottom", true}, {"minright", 100}, {"maxright", 200}});
    EXPECT_TRUE(fixed.split.fixRight());
    const double second = fixed.split.paneSizes().second;
    EXPECT_LE(second, 200);
    fixed.split.resize(900, 100);
    QApplication::processEvents();
    EXPECT_EQ(fixed.split.paneSizes().second, second);
    EXPECT_EQ(fixed.split.paneSizes().first, 900 - second - 1);
}

TEST(QYSplitView, WantsExactlyTwoPanes)
{
    testsupport::LogCapture log;
    QYSplitView split;
    split.addWidget(new QWidget);
    split.awakeFromNib();
    EXPECT_TRUE(log.contains(QStringLiteral("We need exactly 2 subviews, not more not less"), MuraLog::Warning));
    split.show();
    EXPECT_TRUE(log.contains(QStringLiteral("An important assertion did fail."), MuraLog::Warning));
}

TEST(QYSplitView, InitialSizesKeepTheFixedPaneOnTheFirstResize)
{
    QYSplitView split;
    split.setFixRight(true);
    split.setStoredLimits(SplitLimits{200, 300, 0, 0});
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.setInitialPaneSizes({560, 320});
    split.resize(1200, 100);
    split.show();
    QApplication::processEvents();
    EXPECT_EQ(split.paneSizes(), (SplitSizes{1200 - 320 - 1, 320})); // not shared out 560 : 320
}

TEST(QYSplitViewCollapsable, ToggleCollapsesAndRestores)
{
    Shown<QYSplitViewCollapsable> s(500, {{"minright", 100}, {"minleft", 50}});
    QPushButton toggle;
    QWidget group;
    s.split.setToggleButton(&toggle);
    s.split.setToggleGroupView(&group);
    s.split.widget(1)->setMinimumWidth(80); // collapses all the same
    s.split.setSizes({300, 199});
    QApplication::processEvents();
    ASSERT_EQ(s.split.paneSizes().first, 300);
    EXPECT_FALSE(s.split.isCollapsed());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_TRUE(group.isHidden());

    QSignalSpy collapsed(&s.split, &QYSplitViewCollapsable::collapsedChanged);
    toggle.click();
    EXPECT_TRUE(s.split.isCollapsed());
    ASSERT_EQ(collapsed.size(), 1);
    EXPECT_TRUE(collapsed[0][0].toBool());
    EXPECT_EQ(s.split.lastDividerPosition(), 300);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_FALSE(group.isHidden());

    toggle.click();
    EXPECT_FALSE(s.split.isCollapsed());
    ASSERT_EQ(collapsed.size(), 2);
    EXPECT_FALSE(collapsed[1][0].toBool());
    EXPECT_EQ(s.split.paneSizes().first, 300);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_TRUE(group.isHidden());

    // Restoring never goes beyond the room the second pane needs.
    s.split.doToggleCollapse();
    s.split.resize(350, 100);
    QApplication::processEvents();
    EXPECT_TRUE(s.split.isCollapsed());
    s.split.doToggleCollapse();
    EXPECT_EQ(s.split.paneSizes().first, 350 - 100);
}

TEST(QYSplitViewCollapsable, StackedPanesCollapseAlongTheHeight)
{
    QYSplitViewCollapsable split(Qt::Vertical);
    split.setProperty("minbottom", 50);
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(100, 400);
    split.show();
    split.setSizes({250, 149});
    QApplication::processEvents();
    split.doToggleCollapse();
    EXPECT_TRUE(split.isCollapsed());
    EXPECT_EQ(split.paneSizes().second, 0);
    split.doToggleCollapse();
    EXPECT_EQ(split.paneSizes().first, 250);
}
