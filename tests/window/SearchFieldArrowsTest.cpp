/*
 * Checks that up and down keys typed into a search field move the current row of a list, while
 * other keys stay with the field. Key events go straight to the field, so neither widget has to be
 * shown or focused. The row is read back from the list's selection model after each step.
 */
#include "window/SearchFieldArrows.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

TEST(SearchFieldArrows, ArrowsMoveTheListWhileTheFieldKeepsItsText)
{
    QStandardItemModel model(3, 1);
    QTableView list;
    list.setModel(&model);
    QLineEdit field;
    SearchFieldArrows::install(&field, &list);
    // Gives -1 while there is no current row, so the first check also proves that a row was
    // chosen.
    const auto currentRow = [&] { return list.selectionModel()->currentIndex().row(); };

    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(currentRow(), 0);
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(currentRow(), 2); // stops at the last row
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(currentRow(), 1);

    // Other keys are the field's: typing, and arrows with a modifier.
    QTest::keyClicks(&field, QStringLiteral("acme"));
    // Shift with Left selects the character before the cursor, the "e" of "acme", which shows that
    // the field handled the key itself.
    QTest::keyClick(&field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(field.text(), QStringLiteral("acme"));
    EXPECT_EQ(field.selectedText(), QStringLiteral("e"));
    EXPECT_EQ(currentRow(), 1);
}

TEST(SearchFieldArrows, AnEmptyListOrNoCurrentRow)
{
    QStandardItemModel model(0, 1);
    QTableView list;
    list.setModel(&model);
    QLineEdit field;
    SearchFieldArrows::install(&field, &list);
    // With no rows there is nothing to move to, and the current index stays invalid.
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_FALSE(list.selectionModel()->currentIndex().isValid());

    model.setRowCount(4);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(list.selectionModel()->currentIndex().row(), 3); // up without a row takes the last
}
