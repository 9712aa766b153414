#pragma once

#include <QString>

class QWidget;

// A view with undo steps and a selection of its own (the pages of a PDF, say), which the Edit
// menu asks before the library's undo history while the focus is inside it.
class EditTarget
{
public:
    virtual ~EditTarget() = default;
    virtual bool canUndoEdit() const = 0;
    virtual bool undoEdit() = 0;
    virtual bool canRedoEdit() const = 0;
    virtual bool redoEdit() = 0;
    // The selected text for Copy; empty without a selection.
    virtual QString selectedEditText() const { return {}; }

    // The target the widget is part of (the widget itself or one of its parents), or nothing.
    static EditTarget* around(QWidget* widget);
};
