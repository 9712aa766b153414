/*
 * Builds small widget trees and checks the searches down and up them, the two text dumps and the
 * removal of all children. The searches start with the given widget itself and give null when
 * nothing matches.
 */
#include "kit/ViewTree.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

TEST(ViewTree, SearchAndDump)
{
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* field = new QLineEdit(middle);
    auto* hidden = new QLabel(&root);
    hidden->hide();
    EXPECT_EQ(descendantOrSelfWithClass<QLineEdit>(&root), field);
    EXPECT_EQ(descendantOrSelfWithClass<QAbstractButton>(&root), nullptr);
    EXPECT_EQ(ancestorOrSelfWithClass<QLineEdit>(field), field);
    EXPECT_EQ(ancestorOrSelfWithClass<QLabel>(field), nullptr);
    EXPECT_EQ(findSubViewByClassName(&root, QStringLiteral("QLineEdit")), field);
    // The class name must match as a whole; a prefix is not enough.
    EXPECT_EQ(findSubViewByClassName(&root, QStringLiteral("QLine")), nullptr);

    // One tab per level, each parent before its children, siblings in order of creation, hidden
    // widgets included.
    EXPECT_EQ(showSubviews(&root, QString()), QStringLiteral("QWidget\n\tQWidget\n\t\tQLineEdit\n\tQLabel\n"));

    QWidget visible;
    visible.setGeometry(0, 0, 10, 20);
    (new QLabel(&visible))->hide();
    QString dump;
    dumpView(&visible, 0, dump);
    const QStringList lines = dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[ 0] QWidget"))) << lines[0].toStdString();
    // The stars mark the hidden label, and the number in brackets is the depth.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("**[ 1] QLabel"))) << lines[1].toStdString();

    removeAllSubviews(&root);
    EXPECT_TRUE(subviews(&root).isEmpty());
}
