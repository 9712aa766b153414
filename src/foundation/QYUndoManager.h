#pragma once

#include "foundation/UndoManager.h"

#include <mutex>

// The undo manager of a library's main context. Besides ordinary steps it knows long groups: an
// import batch is bracketed by two marker groups, both named "Import", and one undo or redo runs
// through everything between them, so the whole batch is taken back and brought back as one step.
// Undo and Redo report unavailable while a long group is open.
class QYUndoManager : public UndoManager
{
public:
    QYUndoManager() = default;

    // Opens a long group; does nothing when one is open. Long groups do not nest.
    void beginLongGroup();
    // Closes the open long group; does nothing when none is open.
    void endLongGroup();

    // One user-level undo (true) or redo (false), running through a whole long group.
    void undoWithFlag(bool undo);
    void undo() override { undoWithFlag(true); }
    void redo() override { undoWithFlag(false); }

    bool canUndo() const override;
    bool canRedo() const override;
    void removeAllActions() override;

    bool isLongGroupActive() const { return m_groupActive; }

private:
    void registerMarker(const QString& marker);
    void longGroupMarker(const QString& marker);
    void registerMarkerGroup(const QString& marker);

    bool m_groupActive = false;
    bool m_undoInsideLongGroup = false;
    // Opening or closing a long group never interleaves with an undo or redo run.
    std::recursive_mutex m_lock;
};
