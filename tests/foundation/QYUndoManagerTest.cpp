/*
 * Drives an undo manager through a small document whose setter registers its own inverse, so
 * undoing a change records the matching redo. A long group puts a begin and an end marker on the
 * stack around the steps made in between. Undo or redo that meets one marker keeps going until it
 * has passed the other, which makes the whole batch one step for the user. The tests read the
 * number of steps from the debug log and the effect from the document's values.
 */
#include "foundation/QYUndoManager.h"
#include "UndoFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using Values = std::vector<int>;

namespace {

class QYUndoManagerTest : public ::testing::Test
{
protected:
    bool logged(const QString& text) const { return log.contains(text, MuraLog::Debug); }

    testsupport::LogCapture log;
    QYUndoManager manager;
    // Declared after manager because it is built with a reference to it, and members are built in
    // the order of their declaration.
    UndoDocument doc{manager, 3};
};

} // namespace

TEST_F(QYUndoManagerTest, oneUndoAndOneRedoRunThroughAWholeLongGroup)
{
    doc.set(2, 9); // an earlier edit, outside the batch
    manager.beginLongGroup();
    for (int i = 0; i < 2; ++i) {
        manager.beginUndoGrouping();
        doc.set(i, i + 1);
        manager.endUndoGrouping();
    }
    doc.set(0, 5); // a third step, on its own
    manager.endLongGroup();
    EXPECT_TRUE(logged(QStringLiteral("Undo: Begin Long Group")));
    EXPECT_TRUE(logged(QStringLiteral("Undo: End Long Group")));
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Import"));

    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0, 9}));
    // Five entries: the begin marker, the two grouped edits, the single edit and the end marker.
    EXPECT_TRUE(logged(QStringLiteral("Undo: undo, 5 times")));
    // Undo walks the stack from the top, so it meets the end marker first and is finished at the
    // begin marker.
    EXPECT_TRUE(logged(QStringLiteral("Undo: Long Marker = 1 | end")));
    EXPECT_TRUE(logged(QStringLiteral("Undo: Long Marker = 0 | begin")));
    EXPECT_EQ(manager.redoActionName(), QStringLiteral("Import"));

    manager.redo();
    // Redo replays the edits in their first order: index 0 gets 1, index 1 gets 2, then index 0
    // gets 5.
    EXPECT_EQ(doc.values(), (Values{5, 2, 9}));
    EXPECT_TRUE(logged(QStringLiteral("Undo: redo, 5 times")));

    // Undo again: still one step, and the earlier edit is the next one.
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0, 9}));
    log.clear();
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0, 0}));
    EXPECT_TRUE(logged(QStringLiteral("Undo: undo, 1 times")));
}

TEST_F(QYUndoManagerTest, undoWhileALongGroupIsOpenClosesItFirst)
{
    manager.beginLongGroup();
    doc.set(0, 1);
    doc.set(1, 2);
    manager.undo();
    EXPECT_FALSE(manager.isLongGroupActive());
    EXPECT_EQ(doc.values(), (Values{0, 0, 0}));
    // Closing the group first adds its end marker, so the run covers two markers and two edits.
    EXPECT_TRUE(logged(QStringLiteral("Undo: undo, 4 times")));
    EXPECT_FALSE(manager.canUndo());
    EXPECT_TRUE(manager.canRedo());
}

TEST_F(QYUndoManagerTest, anEmptyLongGroupUndoesItsTwoMarkersOnly)
{
    doc.set(0, 1);
    manager.beginLongGroup();
    manager.endLongGroup();
    manager.undo();
    EXPECT_TRUE(logged(QStringLiteral("Undo: undo, 2 times")));
    // The earlier edit lies below the begin marker and keeps its value.
    EXPECT_EQ(doc.values(), (Values{1, 0, 0}));
    EXPECT_TRUE(manager.canUndo());
}

TEST_F(QYUndoManagerTest, undoAndRedoAreUnavailableWhileAGroupIsOpen)
{
    doc.set(0, 1);
    EXPECT_TRUE(manager.canUndo());
    manager.beginLongGroup();
    doc.set(1, 1);
    EXPECT_FALSE(manager.canUndo());
    manager.endLongGroup();
    EXPECT_TRUE(manager.canUndo());

    manager.beginUndoGrouping();
    EXPECT_FALSE(manager.canUndo());
    manager.endUndoGrouping();

    manager.undo();
    EXPECT_TRUE(manager.canRedo());
    manager.beginLongGroup();
    // Redo was available just before the group was opened.
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(QYUndoManagerTest, repeatedOrUnmatchedCallsLeaveOneMarkerEach)
{
    manager.endLongGroup(); // none open: nothing
    EXPECT_EQ(manager.undoCount(), 0);
    manager.beginLongGroup();
    manager.beginLongGroup();
    manager.endLongGroup();
    manager.endLongGroup();
    // One begin and one end marker: the second call of each kind adds nothing.
    EXPECT_EQ(manager.undoCount(), 2);
}

TEST_F(QYUndoManagerTest, removeAllActionsDuringALongGroupLeavesTheManagerIdle)
{
    manager.beginLongGroup();
    doc.set(0, 1);
    manager.removeAllActions();
    EXPECT_FALSE(manager.isLongGroupActive());
    // The removal has already ended the group, so this adds no marker to the emptied stack.
    manager.endLongGroup();
    EXPECT_EQ(manager.undoCount(), 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(QYUndoManagerTest, aRunStopsAtTheEndOfTheStackWhenItsBeginMarkerWasDropped)
{
    // Five entries are pushed below and three are kept, so the edit of index 2 and the begin
    // marker fall off the bottom. The run then ends for lack of entries, and the 7 can no longer
    // be undone.
    manager.setLevelsOfUndo(3);
    doc.set(2, 7);
    manager.beginLongGroup();
    doc.set(0, 1);
    doc.set(1, 1);
    manager.endLongGroup(); // the stack keeps: set(0), set(1), end marker
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0, 7}));
    EXPECT_TRUE(logged(QStringLiteral("Undo: undo, 3 times")));
    EXPECT_FALSE(manager.canUndo());
}
