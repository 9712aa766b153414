/*
 * Drives the filter button through its menu and checks the text, predicate, checked state and
 * notifications that result. Each test adds a first item without a predicate, a separator and one
 * item with a predicate, so index 0 clears the filter, index 1 cannot be chosen and index 2 sets
 * it. Choices arrive either by triggering a menu action or by handing a sender to the button
 * directly. A counter registered on the button records how often it announced a change, and it is
 * created only once the setup that should not count is done.
 */
#include "window/QYFilterButton.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Counts the button's change notifications.
struct Posts
{
    // The callback captures this object's address, so a Posts must stay where it was built.
    // Passing the button limits the count to notifications posted for that button.
    explicit Posts(const QYFilterButton* button)
        : token(NotificationCenter::defaultCenter().addObserver(NOTIFICATION_didChangeSearchString, button,
                                                                [this](const Notification&) { ++count; }))
    {
    }
    // Unregisters before the object goes away; otherwise a later notification would increment a
    // count that no longer exists.
    ~Posts() { NotificationCenter::defaultCenter().removeObserver(token); }
    int count = 0;
    int token;
};

QStringList titles(const QYFilterButton& button)
{
    QStringList list;
    for (const QAction* item : button.menu()->actions())
        list.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return list;
}

} // namespace

TEST(QYFilterButtonTest, ItsItemsAreBuiltFromTitlesAndPredicates)
{
    QYFilterButton button;
    const PredicatePtr starred = Predicate::parse(QStringLiteral("star == TRUE"));
    // The first item's title is the button's own resting title: the menu lists it as "All", while
    // the button shows it when that item is chosen.
    button.addItemWithTitle(QStringLiteral("Features"), nullptr);
    button.addItemWithSeparator();
    button.addItemWithTitle(QStringLiteral("Starred"), starred);
    // An empty title adds nothing, with or without a predicate.
    button.addItemWithTitle(QString(), starred);
    button.addItemWithTitle(QString(), nullptr);
    EXPECT_EQ(titles(button), (QStringList{QStringLiteral("All"), QStringLiteral("-"), QStringLiteral("Starred")}));

    // Emptied in place: a rebuild while the menu is open leaves the open menu alive.
    QMenu* menu = button.menu();
    button.clearMenu();
    EXPECT_EQ(button.menu(), menu);
    EXPECT_TRUE(menu->actions().isEmpty());
}

TEST(QYFilterButtonTest, ChoosingAnItemShowsItsTitleAndStateAndTellsTheList)
{
    QYFilterButton button;
    button.setCheckable(true);
    const PredicatePtr today = Predicate::parse(QStringLiteral("date >= %@"), {QDateTime::currentDateTimeUtc()});
    button.addItemWithTitle(QStringLiteral("Period"), nullptr);
    button.addItemWithSeparator();
    button.addItemWithTitle(QStringLiteral("Today"), today);
    const QList<QAction*> items = button.menu()->actions();
    // Created after the menu is filled, so only the choices below are counted.
    Posts posts(&button);

    struct Case
    {
        int item;
        QString text;
        PredicatePtr chosen;
    };
    // Back to "All" after a choice, and the same item twice.
    const Case cases[] = {{2, QStringLiteral("Today ▾"), today},
                          {0, QStringLiteral("Period ▾"), nullptr},
                          {2, QStringLiteral("Today ▾"), today},
                          {2, QStringLiteral("Today ▾"), today}};
    int expectedPosts = 0;
    for (const Case& c : cases) {
        items[c.item]->trigger();
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(button.text(), c.text);
        EXPECT_EQ(button.representedObject(), c.chosen);
        EXPECT_EQ(button.isChecked(), bool(c.chosen));
        // One notification per choice, 1 to 4 over the four cases, including the last one, which
        // chooses the item already in force.
        EXPECT_EQ(posts.count, ++expectedPosts);
    }
    for (const QAction* item : items)
        EXPECT_FALSE(item->isChecked());
}

TEST(QYFilterButtonTest, OnlyAMenuItemChooses)
{
    QYFilterButton button;
    button.setCheckable(true);
    const PredicatePtr paid = Predicate::parse(QStringLiteral("paymentDate <> nil"));
    button.addItemWithTitle(QStringLiteral("Features"), nullptr);
    button.addItemWithSeparator();
    button.addItemWithTitle(QStringLiteral("Paid"), paid);
    // Chosen before the counter exists, so this valid choice is not part of the zero expected at
    // the end.
    button.doSetValue(button.menu()->actions().at(2));
    Posts posts(&button);

    QObject notAnItem;
    // No sender, an object that is not an action, and the separator, which is an action but not a
    // choice: each must leave "Paid" in place.
    for (QObject* sender :
         {static_cast<QObject*>(nullptr), &notAnItem, static_cast<QObject*>(button.menu()->actions().at(1))}) {
        button.doSetValue(sender);
        EXPECT_EQ(button.text(), QStringLiteral("Paid ▾"));
        EXPECT_EQ(button.representedObject(), paid);
        EXPECT_TRUE(button.isChecked());
    }
    EXPECT_EQ(posts.count, 0);
}
