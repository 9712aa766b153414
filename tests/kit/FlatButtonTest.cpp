/*
 * Checks the flat button in three respects: where icon and title go, how mouse events change its
 * state, and which colours its layers take and whether they fade. The layout is a pure
 * calculation, tested from a table without a widget. Mouse events are sent straight to the button
 * and handled before the call returns, so state and signals can be read at once. For a layer,
 * `value()` already gives the new colour while a fade is still running.
 */
#include "kit/FlatButton.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

TEST(FlatButtonLayout, IconAndTitleByImagePosition)
{
    using L = FlatButtonLayout;
    struct Case
    {
        // Across the direction of the layout each part is centred: in a height of 30, an icon of
        // 16 starts at 7 and a title of 14 at 8. The icon's gap is a third of the free space: (60
        // - 12 - 24) / 3 = 8 above it, so with the image below it starts at 60 - 24 - 8 = 28.
        L::ImagePosition position;
        QSizeF bounds, title, icon;
        QPointF iconAt, titleAt;
    } cases[] = {
        // gx = N(44 / 3) = 15
        {L::ImageLeft, {100, 30}, {40, 14}, {16, 16}, {15, 7}, {54, 8}},
        {L::ImageRight, {100, 30}, {40, 14}, {16, 16}, {69, 7}, {2, 8}},
        // gy = 8: the icon in the upper part, the title 2 above the bottom edge
        {L::ImageAbove, {60, 60}, {30, 12}, {24, 24}, {18, 8}, {15, 46}},
        {L::ImageBelow, {60, 60}, {30, 12}, {24, 24}, {18, 28}, {15, 2}},
        // halves go away from zero: (25 - 14) / 2 = 5.5
        {L::ImageOnly, {41, 25}, {20, 14}, {16, 16}, {3, 4}, {11, 6}},
        {L::NoImage, {41, 25}, {21, 14}, {0, 0}, {3, 4}, {10, 6}},
    };
    for (const auto& c : cases) {
        // The last argument is an icon origin that comes back unchanged for ImageOnly and NoImage;
        // the other positions work out their own.
        const auto layout = L::compute(c.position, c.bounds, c.title, c.icon, {3, 4});
        EXPECT_EQ(layout.iconOrigin, c.iconAt) << c.position;
        EXPECT_EQ(layout.titleOrigin, c.titleAt) << c.position;
    }
}

namespace {

void mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Qt expects a move to name no button of its own and to report the pressed ones in `held`. On
    // a release `held` no longer includes the button let go.
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget)
{
    mouse(widget, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
}

// A button as a .ui file makes it: sized, loaded, shown.
struct Loaded
{
    FlatButton button;
    Loaded()
    {
        // At 80 by 24, the point (5, 5) used for clicks lies inside and (200, 5) outside.
        button.resize(80, 24);
        button.awakeFromNib();
        button.show();
    }
};

} // namespace

TEST(FlatButton, MomentaryPressSendsOnceAndDragOutCancels)
{
    Loaded b;
    QSignalSpy clicks(&b.button, &QAbstractButton::clicked);
    mouse(b.button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(b.button.state(), 1); // lit while pressed
    EXPECT_EQ(b.button.fill().value(), b.button.activeButtonColor());
    mouse(b.button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(b.button.state(), 0);
    EXPECT_EQ(clicks.count(), 1);

    mouse(b.button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    mouse(b.button, QEvent::MouseMove, {200, 5}, Qt::LeftButton); // leaves: reverts, cancelled
    EXPECT_EQ(b.button.state(), 0);
    mouse(b.button, QEvent::MouseMove, {5, 5}, Qt::LeftButton); // coming back changes nothing
    mouse(b.button, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    EXPECT_EQ(b.button.state(), 0);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(FlatButton, ToggleButtonSwitchesOnEachClick)
{
    Loaded b;
    b.button.setMomentary(false);
    QSignalSpy clicks(&b.button, &QAbstractButton::clicked);
    click(b.button);
    EXPECT_EQ(b.button.state(), 1);
    click(b.button);
    EXPECT_EQ(b.button.state(), 0);
    ASSERT_EQ(clicks.count(), 2);
    // The signal's argument carries the new state: on after the first click, off after the second.
    EXPECT_TRUE(clicks[0][0].toBool());
    EXPECT_FALSE(clicks[1][0].toBool());
}

TEST(FlatButton, DisabledIsTransparentForClicks)
{
    Loaded b;
    QSignalSpy clicks(&b.button, &QAbstractButton::clicked);
    b.button.setEnabled(false);
    EXPECT_TRUE(b.button.testAttribute(Qt::WA_TransparentForMouseEvents));
    // These events skip Qt's search for the widget under the mouse, which is where the attribute
    // works, so the disabled button itself must ignore them too.
    click(b.button);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(b.button.state(), 0);
    b.button.setEnabled(true);
    EXPECT_FALSE(b.button.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(FlatButton, ColoursShowOnlyOnceSetAndFadeOnlyOnChange)
{
    FlatButton button;
    EXPECT_FALSE(button.fill().value()); // a new button has no colours
    EXPECT_FALSE(button.border().value());
    EXPECT_FALSE(button.icon().value());

    button.setBorderColor(Qt::red);
    EXPECT_EQ(button.border().value(), QColor(Qt::red));
    EXPECT_TRUE(button.border().isFading()); // off fades take 0.1 s
    button.setBorderColor(Qt::red);          // the same again: the fade is cut, none starts
    EXPECT_FALSE(button.isFading());
    EXPECT_EQ(button.border().presented(), QColor(Qt::red));

    // Opacity alone gives no glow even in the on state. The radius set below brings it up at once
    // in the active icon colour, without another switch.
    button.setGlowOpacity(1); // no glow without a radius
    button.switchState(true);
    EXPECT_FALSE(button.glow().value());
    button.setGlowRadius(4);
    EXPECT_EQ(button.glow().value(), button.activeIconColor());

    // Fades into the on state take no time by default.
    button.switchState(false);
    // Set while the button is off, so that switching on really changes the fill and the missing
    // fade means something.
    button.setActiveButtonColor(Qt::blue);
    button.switchState(true);
    EXPECT_FALSE(button.fill().isFading());
    EXPECT_EQ(button.fill().presented(), QColor(Qt::blue));
    ASSERT_TRUE(button.titleColor());
}

TEST(FlatButton, AlternateImageSwapsTheTintedIcons)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::black);
    FlatButton button;
    button.setImage(icon);
    button.setAlternateImage(QIcon(icon));
    button.switchState(true);
    // The hidden icon gets a transparent colour rather than none, and the two icons trade places
    // when the state goes back.
    EXPECT_EQ(button.icon().value(), QColor(Qt::transparent));
    EXPECT_EQ(button.alternateIcon().value(), button.activeIconColor());
    button.switchState(false);
    EXPECT_EQ(button.icon().value(), button.iconColor());
    EXPECT_EQ(button.alternateIcon().value(), QColor(Qt::transparent));
    EXPECT_EQ(button.iconFrame().size(), QSizeF(16, 16));
}
