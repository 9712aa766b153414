#include "kit/BlockTimer.h"
#include "kit/CurrentEvent.h"

#include "foundation/ModifierKeys.h"

#include "support/MainLoop.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <latch>
#include <thread>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

struct Keys
{
    bool shift = false, control = false, option = false, command = false, capsLock = false;
    bool operator==(const Keys&) const = default;
};

Keys keysNow()
{
    return {qyShiftKeyIsDown(), qyControlKeyIsDown(), qyOptionKeyIsDown(), qyCommandKeyIsDown(), qyCapsLockKeyIsDown()};
}

// Records the keys its handler sees, through the kit's and the foundation's questions.
class Probe : public QWidget
{
public:
    Keys seen;
    bool foundationShift = false, foundationOption = false, foundationCommand = false;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        seen = keysNow();
        foundationShift = zqIsShiftKeyDown();
        foundationOption = zqIsOptionKeyDown();
        foundationCommand = zqIsCommandKeyDown();
    }
};

void press(QWidget& widget, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(ModifierKeys, TheKeysOfTheEventBeingHandled)
{
    Probe probe;
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        Keys keys;
    } cases[] = {
        {Qt::ShiftModifier | Qt::AltModifier, {true, false, true, false, false}},
        {Qt::ControlModifier, {false, false, false, true, false}},
        {Qt::MetaModifier, {false, true, false, false, false}},
        {Qt::NoModifier, {}},
    };
    for (const auto& c : cases) {
        press(probe, c.modifiers);
        EXPECT_EQ(probe.seen, c.keys) << c.modifiers;
        EXPECT_EQ(probe.foundationShift, c.keys.shift);
        EXPECT_EQ(probe.foundationOption, c.keys.option);
        EXPECT_EQ(probe.foundationCommand, c.keys.command);
    }
    // Outside any event nothing is held.
    EXPECT_EQ(keysNow(), Keys{});
    EXPECT_FALSE(zqIsShiftKeyDown());
}

// A worker thread's event loop has its events delivered through the application as well: what it
// is handling is not the main thread's current event (and the two never touch one list).
TEST(ModifierKeys, AnotherThreadsEventIsNotTheMainThreads)
{
    std::latch held(1);
    std::latch checked(1);
    std::optional<CurrentEvent::Modifiers> onWorker;
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    std::thread worker([&] {
        const CurrentEvent::Scope scope(&key);
        onWorker = CurrentEvent::modifiers();
        held.count_down();
        checked.wait();
    });
    held.wait();
    EXPECT_EQ(keysNow(), Keys{});
    checked.count_down();
    worker.join();
    ASSERT_TRUE(onWorker);
    EXPECT_TRUE(onWorker->keys.testFlag(Qt::ShiftModifier));
}

TEST(ModifierKeys, NoneInsideATimerCallback)
{
    Keys inTimer{true, true, true, true, true};
    bool fired = false;
    // A timer that fires while a key event with Shift is being handled still sees no event.
    scheduledTimerWithTimeInterval(
        0,
        [&] {
            inTimer = keysNow();
            fired = true;
        },
        false, qApp);
    Probe probe;
    press(probe, Qt::ShiftModifier);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return fired; }));
    EXPECT_EQ(inTimer, Keys{});
}

TEST(BlockTimer, RepeatingRunsUntilStoppedSingleRunsOnce)
{
    int repeats = 0, once = 0;
    QTimer* repeating = scheduledTimerWithTimeInterval(
        0.001, [&] { ++repeats; }, true);
    QTimer* single = scheduledTimerWithTimeInterval(
        0.001, [&] { ++once; }, false);
    QTimer* idle = timerWithTimeInterval(
        0.001, [&] { ++once; }, false);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return repeats >= 3; }));
    repeating->stop();
    const int stoppedAt = repeats;
    testsupport::pumpFor(20);
    EXPECT_EQ(repeats, stoppedAt);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(idle->isActive());
    delete repeating;
    delete single;
    delete idle;
}
