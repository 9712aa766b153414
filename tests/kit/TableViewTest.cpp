#include "kit/QYOutlineView.h"
#include "kit/QYScrollView.h"
#include "kit/QYTableColumn.h"
#include "kit/QYTableView.h"

#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

namespace {

// A table of `rows` rows and the columns given by their header texts.
struct Table
{
    QStandardItemModel model;
    QYTableView view;
    Table(int rows, const QStringList& headers) : model(rows, static_cast<int>(headers.size()))
    {
        model.setHorizontalHeaderLabels(headers);
        view.setModel(&model);
        view.awakeFromNib();
    }
};

} // namespace

TEST(QYTableView, HeaderMenuShowsAndHidesColumns)
{
    Localization::installTable({{QStringLiteral("Amount"), QStringLiteral("Betrag")}});
    Table t(3, {QStringLiteral("Amount"), QStringLiteral("Date")});
    Localization::installTable({});
    QMenu* menu = t.view.headerMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Betrag")); // translated
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Date"));   // shown as it stands

    menu->actions()[1]->trigger();
    EXPECT_TRUE(t.view.isColumnHidden(1));
    emit menu->aboutToShow(); // opened again: the check marks follow the columns
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
    t.view.toggleVisible(1);
    emit menu->aboutToShow();
    EXPECT_TRUE(menu->actions()[1]->isChecked());

    QYTableColumn date(&t.view, 1);
    EXPECT_EQ(date.title(), QStringLiteral("Date"));
    date.setImageName(QStringLiteral("no-such-image"));
    EXPECT_EQ(t.view.header()->imageName(1), QStringLiteral("no-such-image"));
    date.toggleVisible();
    EXPECT_TRUE(date.isHidden());

    Table empty(0, {});
    EXPECT_TRUE(empty.view.headerMenu()->actions().isEmpty());
}

TEST(QYTableView, MovesTheSelectionOneRow)
{
    Table t(3, {QStringLiteral("A")});
    struct Case
    {
        const char* what;
        int from;
        bool down;
        int to;
    } cases[] = {
        {"down without selection", -1, true, 0},
        {"up without selection", -1, false, 0},
        {"down", 0, true, 1},
        {"down from the last row", 2, true, 2},
        {"up", 2, false, 1},
        {"up from row 0", 0, false, 0},
    };
    for (const auto& c : cases) {
        t.view.clearSelection();
        if (c.from >= 0)
            t.view.selectRow(c.from);
        if (c.down)
            t.view.doMoveDown();
        else
            t.view.doMoveUp();
        EXPECT_EQ(t.view.selectedRow(), c.to) << c.what;
        EXPECT_EQ(t.view.selectionModel()->selectedRows().size(), 1) << c.what; // replaced, not extended
    }
    Table none(0, {QStringLiteral("A")});
    none.view.doMoveDown();
    EXPECT_EQ(none.view.selectedRow(), -1);
}

namespace {

class Delegate : public QYMenuDelegate
{
public:
    explicit Delegate(bool answersClose) : m_answersClose(answersClose) {}
    QMenu menu;
    int asked = 0, closed = 0;
    std::optional<QMenu*> menuForView(QWidget*, QContextMenuEvent*) override
    {
        ++asked;
        return &menu;
    }
    void didCloseMenu(QMenu* closedMenu, QContextMenuEvent*) override
    {
        if (m_answersClose && closedMenu == &menu)
            ++closed;
    }

private:
    bool m_answersClose;
};

// As a right click does: on the viewport of an item view.
void openContextMenu(QAbstractItemView& view)
{
    // The menu runs its own loop; it is closed as soon as that loop turns.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), view.viewport()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

TEST(QYTableView, ContextMenuComesFromTheDelegate)
{
    Table t(1, {QStringLiteral("A")});
    t.view.show();
    Delegate delegate(true);
    delegate.menu.addAction(QStringLiteral("Open"));
    t.view.setMenuDelegate(&delegate);
    openContextMenu(t.view);
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_EQ(delegate.closed, 1);
    EXPECT_EQ(t.view.menu(), &delegate.menu);

    QYOutlineView outline;
    outline.show();
    Delegate onlyMenus(false);
    onlyMenus.menu.addAction(QStringLiteral("Open"));
    outline.setMenuDelegate(&onlyMenus);
    openContextMenu(outline);
    EXPECT_EQ(onlyMenus.asked, 1);
    EXPECT_EQ(onlyMenus.closed, 0);
}

TEST(QYScrollView, OneNotificationOnceScrollingSettles)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    QYScrollView scroll(nullptr, clock);
    auto* content = new QLabel(QStringLiteral("tall"));
    content->setMinimumSize(100, 2000);
    scroll.setWidget(content);
    scroll.resize(120, 200);
    scroll.show();
    EXPECT_EQ(scroll.contentInsets(), QMargins(0, 8, 0, 8));

    int posted = 0;
    const int token = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_showPopover, nullptr,
                                                                      [&](const Notification&) { ++posted; });
    scroll.verticalScrollBar()->setValue(10);
    clock->advance(std::chrono::milliseconds(100));
    scroll.verticalScrollBar()->setValue(20);
    clock->advance(std::chrono::milliseconds(149));
    EXPECT_EQ(posted, 0);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(posted, 1);
    clock->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(posted, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(QYScrollView, ContentThatScrollsItselfSettlesToo)
{
    QStandardItemModel model(200, 1);
    auto clock = std::make_shared<testsupport::ManualClock>();
    QYScrollView scroll(nullptr, clock);
    auto* list = new QYOutlineView;
    list->setModel(&model);
    scroll.setScrollingContent(list);
    scroll.resize(120, 200);
    scroll.show();
    EXPECT_EQ(scroll.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    int posted = 0;
    const int token = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_showPopover, nullptr,
                                                                      [&](const Notification&) { ++posted; });
    list->verticalScrollBar()->setValue(30); // put back by the list itself: no scrolling
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_EQ(posted, 0);
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    clock->advance(std::chrono::milliseconds(150));
    EXPECT_EQ(posted, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
}
