#pragma once

#include <QObject>

#include <memory>

class ClipboardCommands;
class LibraryWindow;
class ManagedObjectContext;
class QAction;
class QMenu;
class QWidget;

// The Edit menu of a library window. Each command goes to what has the focus: a text field or
// text view edits its own text; a view with steps of its own (the PDF's pages) undoes those first;
// everywhere else Undo and Redo take back and bring back the changes of the library's records,
// which are saved at once, Copy and Paste copy the selected documents and import the clipboard,
// Delete moves the selected documents to the trash and Select All selects every listed document.
class EditCommands : public QObject
{
    Q_OBJECT
public:
    EditCommands(LibraryWindow* window, std::shared_ptr<ManagedObjectContext> context, ClipboardCommands* clipboard);

    enum Command { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll, CommandCount };
    QAction* action(Command command) const { return m_actions[command]; }
    // Undo, Redo, a separator, Cut, Copy, Paste, Delete and Select All, checked as the menu opens.
    void fillMenu(QMenu* menu);

    // Whether the command would do something now, and doing it; false when it did nothing.
    bool canPerform(Command command) const;
    bool perform(Command command);
    // Sets the enabled state and the Undo and Redo titles (with the step's name) as they stand.
    void validate();

private:
    QWidget* focused() const;
    bool listHasFocus() const;
    bool undoRecords(bool undo);

    LibraryWindow* m_window;
    std::weak_ptr<ManagedObjectContext> m_context;
    ClipboardCommands* m_clipboard;
    QAction* m_actions[CommandCount] = {};
};
