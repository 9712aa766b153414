// The column table of the export sheet: check boxes, titles and reordering by dragging.
#include "export/QYColumnsConfigViewController.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace {

QVariantList sixEntries()
{
    QVariantList list;
    for (int i = 0; i < 6; ++i)
        list << QVariantMap{{QStringLiteral("id"), QString::number(i)}, {QStringLiteral("title"), QString::number(i)}};
    return list;
}

QString order(const QVariantList& list)
{
    QString ids;
    for (const QVariant& entry : list)
        ids += entry.toMap().value(QStringLiteral("id")).toString();
    return ids;
}

TEST(ColumnsConfigModel, DraggingARowBetweenOthersMovesItAndTellsTheDelegate)
{
    struct Case
    {
        int source;
        int dropRow;
        const char* expected;
    };
    for (const Case& c : {Case{2, 5, "013425"}, Case{4, 0, "401235"}, Case{0, 6, "123450"}, Case{3, -1, "012453"}}) {
        SCOPED_TRACE(c.expected);
        ColumnsConfigModel model;
        int told = 0;
        QVariantList reported;
        model.setChanged([&](const QVariantList& list) {
            ++told;
            reported = list;
        });
        model.setContent(sixEntries(), false);
        EXPECT_EQ(told, 0) << "a new configuration is not a change";
        const std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(c.source, ColumnsConfigModel::Title)}));
        ASSERT_TRUE(dragged);
        ASSERT_TRUE(model.dropMimeData(dragged.get(), Qt::CopyAction, c.dropRow, 0, {}));
        EXPECT_EQ(order(model.content()), QString::fromLatin1(c.expected));
        EXPECT_EQ(told, 1);
        EXPECT_EQ(order(reported), QString::fromLatin1(c.expected));
    }
}

TEST(ColumnsConfigModel, ADropOntoARowOrOfOtherDataIsRefused)
{
    ColumnsConfigModel model;
    model.setContent(sixEntries(), false);
    const std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(1, 0)}));
    EXPECT_FALSE(model.canDropMimeData(dragged.get(), Qt::CopyAction, -1, -1, model.index(3, 0)));
    EXPECT_FALSE(model.dropMimeData(dragged.get(), Qt::CopyAction, -1, -1, model.index(3, 0)));
    QMimeData text;
    text.setText(QStringLiteral("1"));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::CopyAction, 2, 0, {}));
    QMimeData outOfRange;
    outOfRange.setData(ColumnsConfigModel::mimeType(), "17");
    EXPECT_FALSE(model.dropMimeData(&outOfRange, Qt::CopyAction, 2, 0, {}));
    EXPECT_EQ(order(model.content()), QStringLiteral("012345"));
}

TEST(ColumnsConfigModel, TheCheckBoxShowsAndHidesAndATitleCanBeRenamedButNotEmptied)
{
    ColumnsConfigModel model;
    int told = 0;
    model.setChanged([&](const QVariantList&) { ++told; });
    model.setContent(sixEntries(), false);
    const QModelIndex shown = model.index(2, ColumnsConfigModel::Shown);
    EXPECT_EQ(model.data(shown, Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_TRUE(model.setData(shown, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model.content().at(2).toMap().value(QStringLiteral("hidden")).toBool());
    EXPECT_EQ(model.data(shown, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const QModelIndex title = model.index(2, ColumnsConfigModel::Title);
    ASSERT_TRUE(model.setData(title, QStringLiteral("  Net  "), Qt::EditRole));
    EXPECT_EQ(model.data(title, Qt::DisplayRole).toString(), QStringLiteral("Net"));
    EXPECT_FALSE(model.setData(title, QStringLiteral("   "), Qt::EditRole));
    EXPECT_EQ(model.data(title, Qt::DisplayRole).toString(), QStringLiteral("Net"));
    EXPECT_EQ(told, 2);
}

} // namespace
