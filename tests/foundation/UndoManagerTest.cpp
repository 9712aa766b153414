#include "foundation/UndoManager.h"
#include "UndoFixture.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"

#include <gtest/gtest.h>

using Values = std::vector<int>;

TEST(UndoManager, aChangeOutsideGroupsIsOneStepThatUndoesAndRedoes)
{
    UndoManager manager;
    UndoDocument doc(manager, 2);
    EXPECT_FALSE(manager.canUndo());
    doc.set(0, 5);
    doc.set(1, 7);
    EXPECT_EQ(manager.undoCount(), 2);

    manager.undo();
    EXPECT_EQ(doc.values(), (Values{5, 0}));
    EXPECT_TRUE(manager.canRedo());
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0}));
    EXPECT_FALSE(manager.canUndo());
    manager.undo(); // nothing left: nothing happens
    manager.redo();
    manager.redo();
    EXPECT_EQ(doc.values(), (Values{5, 7}));
    EXPECT_FALSE(manager.canRedo());
    EXPECT_EQ(manager.undoCount(), 2);
}

TEST(UndoManager, nestedGroupsFormOneStepAndEmptyGroupsNone)
{
    UndoManager manager;
    UndoDocument doc(manager, 3);
    manager.beginUndoGrouping();
    doc.set(0, 1);
    manager.beginUndoGrouping();
    doc.set(1, 2);
    doc.set(0, 3);
    manager.endUndoGrouping();
    EXPECT_EQ(manager.groupingLevel(), 1);
    manager.setActionName(QStringLiteral("Edit"));
    manager.endUndoGrouping();

    manager.beginUndoGrouping();
    manager.endUndoGrouping();
    EXPECT_EQ(manager.undoCount(), 1);
    EXPECT_EQ(manager.undoActionName(), QStringLiteral("Edit"));

    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0, 0})); // last change first, so 0 ends at its first value
    EXPECT_EQ(manager.redoActionName(), QStringLiteral("Edit"));
    manager.redo();
    EXPECT_EQ(doc.values(), (Values{3, 2, 0}));
}

TEST(UndoManager, aNewChangeDropsWhatWasUndone)
{
    UndoManager manager;
    UndoDocument doc(manager, 1);
    doc.set(0, 1);
    doc.set(0, 2);
    manager.undo();
    EXPECT_TRUE(manager.canRedo());
    doc.set(0, 9);
    EXPECT_FALSE(manager.canRedo());
    manager.undo();
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0}));
}

TEST(UndoManager, undoAndRedoAreRefusedWhileAGroupIsOpen)
{
    testsupport::LogCapture log;
    UndoManager manager;
    UndoDocument doc(manager, 1);
    doc.set(0, 1);
    manager.beginUndoGrouping();
    doc.set(0, 2);
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{2}));
    EXPECT_TRUE(log.contains(QStringLiteral("Undo: undo with an open undo group"), MuraLog::Warning));
    manager.endUndoGrouping();
    manager.endUndoGrouping(); // unbalanced: logged and ignored
    EXPECT_TRUE(log.contains(QStringLiteral("endUndoGrouping without an open group"), MuraLog::Warning));
    EXPECT_EQ(manager.groupingLevel(), 0);
}

TEST(UndoManager, levelsDisablingAndRemoveAll)
{
    UndoManager manager;
    UndoDocument doc(manager, 1);
    manager.setLevelsOfUndo(2);
    for (int v = 1; v <= 3; ++v)
        doc.set(0, v);
    EXPECT_EQ(manager.undoCount(), 2); // the oldest went
    manager.undo();
    manager.undo();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(doc.values(), (Values{1}));

    manager.disableUndoRegistration();
    manager.disableUndoRegistration();
    doc.set(0, 4);
    manager.enableUndoRegistration();
    doc.set(0, 5);
    EXPECT_FALSE(manager.isUndoRegistrationEnabled());
    EXPECT_EQ(manager.undoCount(), 0);
    EXPECT_EQ(manager.redoCount(), 2); // registrations while disabled leave redo alone too

    manager.beginUndoGrouping();
    manager.removeAllActions();
    EXPECT_EQ(manager.redoCount(), 0);
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
    doc.set(0, 6);
    EXPECT_EQ(manager.undoCount(), 1);
}

TEST(UndoManager, groupsByEventCloseWhenTheMainLoopTurns)
{
    UndoManager manager;
    manager.setGroupsByEvent(true);
    UndoDocument doc(manager, 2);
    doc.set(0, 1);
    doc.set(1, 1);
    EXPECT_EQ(manager.groupingLevel(), 1);
    EXPECT_TRUE(manager.canUndo());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return manager.groupingLevel() == 0; }));
    doc.set(0, 2);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return manager.groupingLevel() == 0; }));
    EXPECT_EQ(manager.undoCount(), 2);

    manager.undo();
    EXPECT_EQ(doc.values(), (Values{1, 1}));
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0}));

    // Undo within the same pass closes the event's group first.
    doc.set(1, 3);
    manager.undo();
    EXPECT_EQ(doc.values(), (Values{0, 0}));
}
