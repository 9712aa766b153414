/*
 * Checks helpers that compute and change rectangles and widget geometry, then a deep copy of a
 * widget tree. The rectangle helpers change a QRectF passed by reference, and the cases pin which
 * of them round, round up or leave fractions alone. The packing helpers work either on plain frame
 * lists, writing the extent through a reference and returning a total, or directly on a parent
 * widget's children. The last test builds a laid-out form, clones it and compares the copy with
 * its source.
 */
#include "kit/ViewGeometry.h"
#include "kit/QYLabel.h"
#include "kit/ViewClone.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

TEST(ViewGeometry, SettersRoundPositionsAndCeilSizes)
{
    // Every case starts from (1, 5, 30.4, 20), so the fields a helper must leave alone are checked
    // too. Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
    struct Case
    {
        const char* what;
        void (*change)(QRectF&);
        QRectF expected;
    } cases[] = {
        {"setLeft 10.5", [](QRectF& f) { setLeft(f, 10.5); }, {11, 5, 30.4, 20}},
        {"setLeft -10.5", [](QRectF& f) { setLeft(f, -10.5); }, {-11, 5, 30.4, 20}},
        {"setY 2.5", [](QRectF& f) { setY(f, 2.5); }, {1, 3, 30.4, 20}},
        {"setWidth 10.1", [](QRectF& f) { setWidth(f, 10.1); }, {1, 5, 11, 20}},
        {"setHeight 7.0", [](QRectF& f) { setHeight(f, 7.0); }, {1, 5, 30.4, 7}},
        {"setRight 100", [](QRectF& f) { setRight(f, 100); }, {70, 5, 30.4, 20}}, // round(69.6)
        {"setSize",
         [](QRectF& f) {
             setSize(f, {2.2, 3.9});
         },
         {1, 5, 3, 4}},
        {"setOrigin",
         [](QRectF& f) {
             // Unlike setLeft() and setY(), this keeps the fractions.
             setOrigin(f, {0.25, 0.75});
         },
         {0.25, 0.75, 30.4, 20}},
        {"setCenter",
         [](QRectF& f) {
             // The resulting origin is not rounded: 50 - 30.4 / 2 is 34.8. setCenterX() below
             // rounds the centre itself first, so 50.5 becomes 51 and x is 51 - 15.2 = 35.8.
             setCenter(f, {50, 50});
         },
         {34.8, 40, 30.4, 20}},
        {"setCenterX 50.5", [](QRectF& f) { setCenterX(f, 50.5); }, {35.8, 5, 30.4, 20}},
        {"normalizeFrame", [](QRectF& f) { normalizeFrame(f); }, {1, 5, 30, 20}},
        {"aspect fit 15x15",
         [](QRectF& f) {
             // The scale is the smaller of 15 / 30.4 and 15 / 20, about 0.493; the height of 9.87
             // is then rounded up to 10.
             setSizeWithAspectFit(f, {15, 15});
         },
         {1, 5, 15, 10}},
        {"aspect fit larger",
         [](QRectF& f) {
             // A box with room to spare does not enlarge the frame, but the width still goes up
             // from 30.4 to 31.
             setSizeWithAspectFit(f, {100, 100});
         },
         {1, 5, 31, 20}},
    };
    for (const auto& c : cases) {
        QRectF frame(1, 5, 30.4, 20);
        c.change(frame);
        EXPECT_NEAR(frame.x(), c.expected.x(), 1e-9) << c.what;
        EXPECT_NEAR(frame.y(), c.expected.y(), 1e-9) << c.what;
        EXPECT_NEAR(frame.width(), c.expected.width(), 1e-9) << c.what;
        EXPECT_NEAR(frame.height(), c.expected.height(), 1e-9) << c.what;
    }
}

TEST(ViewGeometry, FitInSizeShrinksOnly)
{
    QRectF wide(3, 4, 200, 100);
    // The factor is 100 / 200, so the height follows to 50 and the origin stays.
    fitInSize(wide, {100, 100});
    EXPECT_EQ(wide, QRectF(3, 4, 100, 50));
    QRectF small(0, 0, 50, 50);
    fitInSize(small, {100, 100});
    EXPECT_EQ(small, QRectF(0, 0, 50, 50));
    QRectF tall(0, 0, 50, 400);
    // Here the height decides: 100 / 400 takes the width to 12.5, which stays a fraction, unlike
    // in setSizeWithAspectFit().
    fitInSize(tall, {100, 100});
    EXPECT_EQ(tall, QRectF(0, 0, 12.5, 100));
}

TEST(ViewGeometry, Stacking)
{
    // Heights 20.4 and 30 and a hidden child: 50 high, at 0 and 20; the hidden one keeps its frame.
    QList<StackedFrame> column = {{{0, 7, 10, 20.4}}, {{0, 9, 10, 30}}, {{5, 5, 10, 99}, true}};
    double height = 0;
    EXPECT_EQ(packVerticallyWithGap(height, column, 0, 0, 0), 50);
    EXPECT_EQ(column[0].frame.y(), 0);
    EXPECT_EQ(column[1].frame.y(), 20);
    EXPECT_EQ(column[2].frame, QRectF(5, 5, 10, 99));

    QList<StackedFrame> spaced = {{{0, 0, 10, 10}}, {{0, 0, 10, 10}}};
    // The last argument is where the first frame starts; the 3 goes only into the returned total.
    EXPECT_EQ(packVerticallyWithGap(height, spaced, 5, 3, 2), 30); // 2 + 15 + 15 - 5 + 3
    EXPECT_EQ(spaced[0].frame.y(), 2);
    EXPECT_EQ(spaced[1].frame.y(), 17);

    // Gap 8 from 4 over widths 20 and 30: at 4 and 32, 62 wide, answers 70.
    QList<StackedFrame> row = {{{0, 0, 20, 5}}, {{0, 0, 30, 5}}};
    double width = 0;
    // The reference gets 4 + 20 + 8 + 30 = 62, while the return value includes one more gap.
    EXPECT_EQ(packHorizontallyWithGap(width, row, 8, 4), 70);
    EXPECT_EQ(row[0].frame.x(), 4);
    EXPECT_EQ(row[1].frame.x(), 32);
    EXPECT_EQ(width, 62);

    QList<StackedFrame> none;
    // width still holds 62 before this call, so the zero below shows that an empty list overwrites
    // it.
    EXPECT_EQ(packHorizontallyWithGap(width, none, 8, 0), 0);
    EXPECT_EQ(width, 0);
}

TEST(ViewGeometry, WidgetsStackAndFit)
{
    QWidget parent;
    auto* a = new QWidget(&parent);
    a->setGeometry(3, 40, 20, 10);
    auto* hidden = new QWidget(&parent);
    hidden->setGeometry(1, 2, 3, 4);
    // The parent is never shown, so isVisible() is false for all three children; only this
    // explicit hide() sets one apart.
    hidden->hide();
    auto* b = new QWidget(&parent);
    b->setGeometry(3, 0, 30, 15);
    // 10 + 2 + 15: the hidden widget between the two adds neither height nor gap.
    EXPECT_EQ(packVerticallyWithGap(&parent, 2, 0), 27);
    EXPECT_EQ(a->y(), 0);
    EXPECT_EQ(b->y(), 12);
    EXPECT_EQ(hidden->geometry(), QRect(1, 2, 3, 4));
    EXPECT_EQ(parent.height(), 27);

    // Fitting keeps the right edge when the right margin is not flexible, and the top edge when
    // the top margin is not.
    const QRectF old(100, 50, 40, 20);
    // The right edge stays at 140, so x becomes 140 - 60 = 80.
    EXPECT_EQ(fittedFrameRespectingMask(old, {60, 30}, AutoresizeNone), QRectF(80, 50, 60, 30));
    // With both margins flexible the left edge stays at 100 and the bottom at 70, so y becomes 70
    // - 30 = 40.
    EXPECT_EQ(fittedFrameRespectingMask(old, {60, 30}, AutoresizeMaxXMargin | AutoresizeMaxYMargin),
              QRectF(100, 40, 60, 30));
    QLabel label(QStringLiteral("a longer text than before"));
    label.setGeometry(200, 10, 10, 10);
    setAutoresizingMask(&label, AutoresizeMaxXMargin);
    sizeToFitRespectingAutoresizingMask(&label);
    EXPECT_EQ(label.x(), 200);
    EXPECT_EQ(label.size(), label.sizeHint());
}

TEST(ViewGeometry, CloneCopiesClassGeometryPropertiesAndChildren)
{
    QWidget original;
    original.setGeometry(10, 20, 300, 120);
    original.setProperty("bgcolor", QStringLiteral("#abc"));
    auto* layout = new QVBoxLayout(&original);
    auto* label = new QLabel(QStringLiteral("Total"), &original);
    label->setObjectName(QStringLiteral("total"));
    label->setToolTip(QStringLiteral("The sum"));
    layout->addWidget(label);
    auto* check = new QCheckBox(QStringLiteral("Paid"), &original);
    check->setChecked(true);
    layout->addWidget(check);
    auto* own = new QYLabel(QStringLiteral("raised"), &original); // a class of the kit
    layout->addWidget(own);

    // The copy comes without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<QWidget> copy(cloneView(&original));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parentWidget(), nullptr);
    EXPECT_EQ(copy->geometry(), QRect(10, 20, 300, 120));
    EXPECT_EQ(copy->property("bgcolor").toString(), QStringLiteral("#abc"));
    auto* copiedLabel = copy->findChild<QLabel*>(QStringLiteral("total"));
    ASSERT_TRUE(copiedLabel);
    EXPECT_NE(copiedLabel, label);
    EXPECT_EQ(copiedLabel->text(), QStringLiteral("Total"));
    EXPECT_EQ(copiedLabel->toolTip(), QStringLiteral("The sum"));
    auto* copiedCheck = copy->findChild<QCheckBox*>();
    ASSERT_TRUE(copiedCheck);
    EXPECT_TRUE(copiedCheck->isChecked());
    EXPECT_EQ(copiedCheck->text(), QStringLiteral("Paid"));
    // A class the form reader does not know is made as the nearest base it knows.
    const QList<QLabel*> labels = copy->findChildren<QLabel*>();
    // The checkbox is no QLabel, and the index below relies on the copied children keeping their
    // order.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), QStringLiteral("raised"));
    EXPECT_NE(copy->layout(), nullptr);
    EXPECT_EQ(cloneView(nullptr), nullptr);
}
