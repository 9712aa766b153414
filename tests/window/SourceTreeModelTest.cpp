#include "window/SourceTreeModel.h"
#include "window/SourceRowDelegate.h"

#include "window/QYTreeFactory.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QSignalSpy>

namespace {

QList<QYTreeObjectPtr> tree(const QString& firstContact = QStringLiteral("Acme"))
{
    QYTreeFactory::TreeInput input;
    input.now = QDateTime(QDate(2024, 3, 10), QTime(9, 0), Qt::UTC);
    input.contacts = {{QStringLiteral("c1"), firstContact, {}, false},
                      {QStringLiteral("c2"), QStringLiteral("Bolt"), {}, true}};
    return QYTreeFactory::generateContent(input);
}

} // namespace

TEST(SourceTreeModel, AnUnchangedTreeIsNotTakenOverUnlessForced)
{
    SourceTreeModel model;
    EXPECT_TRUE(model.setRoots(tree()));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QList<QYTreeObjectPtr> again = tree();
    again[1]->setBadge(QStringLiteral("5")); // a badge alone is no change
    EXPECT_FALSE(model.setRoots(again));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(model.setRoots(tree(), true));
    EXPECT_TRUE(model.setRoots(tree(QStringLiteral("Acme AG"))));
    EXPECT_EQ(resets.count(), 2);
}

// After a count only the rows whose badges changed are drawn again, each as often as it changed;
// the badges a new tree came with count as drawn.
TEST(SourceTreeModel, OnlyRowsWhoseBadgeChangedAreDrawnAgain)
{
    SourceTreeModel model;
    QList<QYTreeObjectPtr> roots = tree();
    roots[1]->setBadge(QStringLiteral("3"));
    model.setRoots(roots);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const auto changedUids = [&] {
        QStringList uids;
        for (const QList<QVariant>& change : std::as_const(changes)) {
            EXPECT_EQ(change[0].toModelIndex(), change[1].toModelIndex());
            uids.append(model.data(change[0].toModelIndex(), SourceTreeModel::UidRole).toString());
        }
        changes.clear();
        return uids;
    };
    model.badgesChanged();
    EXPECT_EQ(changedUids(), QStringList());

    const QYTreeObjectPtr bolt = nodeForUID(model.roots(), QStringLiteral("c2"));
    ASSERT_TRUE(bolt);
    bolt->setBadge(QStringLiteral("7"));
    roots[1]->setBadge(QStringLiteral("4"));
    model.badgesChanged();
    EXPECT_EQ(changedUids(), (QStringList{roots[1]->uid(), QStringLiteral("c2")}));
    model.badgesChanged();
    EXPECT_EQ(changedUids(), QStringList());
    bolt->setBadge(QString());
    model.badgesChanged();
    EXPECT_EQ(changedUids(), QStringList{QStringLiteral("c2")});
}

TEST(SourceTreeModel, RowsMirrorTheNodes)
{
    SourceTreeModel model;
    model.setRoots(tree());
    const QModelIndex contacts = model.indexOfUid(QStringLiteral("contacts"));
    ASSERT_TRUE(contacts.isValid());
    EXPECT_EQ(model.rowCount(contacts), 3);
    // Group rows are headers: shown, never selected.
    EXPECT_FALSE(model.flags(contacts) & Qt::ItemIsSelectable);
    const QModelIndex bolt = model.indexOfUid(QStringLiteral("c2"));
    ASSERT_TRUE(bolt.isValid());
    EXPECT_EQ(model.parent(bolt), contacts);
    EXPECT_EQ(model.data(bolt).toString(), QStringLiteral("Bolt"));
    EXPECT_TRUE(model.data(bolt, SourceTreeModel::DimmedRole).toBool());
    // Record rows may be renamed in place, the unassigned row not.
    EXPECT_TRUE(model.flags(bolt) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.indexOfUid(QStringLiteral("contacts/unassigned"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.parent(model.indexOfUid(QStringLiteral("all"))).isValid());
    EXPECT_EQ(model.nodeAt(bolt)->uid(), QStringLiteral("c2"));

    EXPECT_EQ(SourceRowDelegate::titleWidth(200, true), 154);
    EXPECT_EQ(SourceRowDelegate::titleWidth(200, false), 184);
}

// Every row shows an image, the "Action" image where its node names none; a group's header row
// shows its title alone.
TEST(SourceTreeModel, EveryRowButAHeaderShowsAnImage)
{
    QList<QYTreeObjectPtr> roots = tree();
    roots.append(QYTreeObject::make(QStringLiteral("Plain")));
    roots.last()->setUid(QStringLiteral("plain"));
    SourceTreeModel model;
    model.setRoots(roots);
    const auto icon = [&](const char* uid) {
        return model.data(model.indexOfUid(QString::fromLatin1(uid)), Qt::DecorationRole).value<QIcon>();
    };
    for (const char* uid : {"all", "journal/trash", "c1", "contacts/unassigned", "plain"})
        EXPECT_FALSE(icon(uid).isNull()) << uid;
    EXPECT_EQ(model.data(model.indexOfUid(QStringLiteral("plain")), SourceTreeModel::ImageNameRole),
              QStringLiteral("Action"));
    for (const char* uid : {"contacts", "categories", "tags"}) {
        ASSERT_TRUE(model.indexOfUid(QString::fromLatin1(uid)).isValid()) << uid;
        EXPECT_TRUE(icon(uid).isNull()) << uid;
    }
}
