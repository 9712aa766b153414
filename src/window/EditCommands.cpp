#include "window/EditCommands.h"

#include "window/ClipboardCommands.h"
#include "window/LibraryWindow.h"

#include "kit/EditTarget.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Localization.h"
#include "foundation/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace {

// The text field or text view that has the focus, as one kind of thing to edit.
struct TextEditing
{
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    static TextEditing of(QWidget* widget)
    {
        TextEditing text;
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            widget = combo->lineEdit();
        text.line = qobject_cast<QLineEdit*>(widget);
        text.rich = qobject_cast<QTextEdit*>(widget);
        text.plain = qobject_cast<QPlainTextEdit*>(widget);
        return text;
    }
    bool exists() const { return line || rich || plain; }
    bool readOnly() const
    {
        return line ? line->isReadOnly() : rich ? rich->isReadOnly() : plain ? plain->isReadOnly() : true;
    }
    bool hasSelection() const
    {
        return line    ? line->hasSelectedText()
               : rich  ? rich->textCursor().hasSelection()
               : plain ? plain->textCursor().hasSelection()
                       : false;
    }
    bool canUndo() const
    {
        return line    ? line->isUndoAvailable()
               : rich  ? rich->document()->isUndoAvailable()
               : plain ? plain->document()->isUndoAvailable()
                       : false;
    }
    bool canRedo() const
    {
        return line    ? line->isRedoAvailable()
               : rich  ? rich->document()->isRedoAvailable()
               : plain ? plain->document()->isRedoAvailable()
                       : false;
    }
    bool isEmpty() const
    {
        return line ? line->text().isEmpty() : rich ? rich->document()->isEmpty() : plain->document()->isEmpty();
    }
    template <typename F>
    void run(F f) const
    {
        if (line)
            f(line);
        else if (rich)
            f(rich);
        else if (plain)
            f(plain);
    }
    void removeSelection() const
    {
        if (line)
            line->del();
        else if (rich)
            rich->textCursor().removeSelectedText();
        else if (plain)
            plain->textCursor().removeSelectedText();
    }
};

QString title(EditCommands::Command command)
{
    switch (command) {
    case EditCommands::Undo: return lc(QStringLiteral("Undo"));
    case EditCommands::Redo: return lc(QStringLiteral("Redo"));
    case EditCommands::Cut: return lc(QStringLiteral("Cut"));
    case EditCommands::Copy: return lc(QStringLiteral("Copy"));
    case EditCommands::Paste: return lc(QStringLiteral("Paste"));
    case EditCommands::Delete: return lc(QStringLiteral("Delete"));
    case EditCommands::SelectAll: return lc(QStringLiteral("Select All"));
    case EditCommands::CommandCount: break;
    }
    return {};
}

} // namespace

EditCommands::EditCommands(LibraryWindow* window, std::shared_ptr<ManagedObjectContext> context,
                           ClipboardCommands* clipboard)
    : QObject(window), m_window(window), m_context(context), m_clipboard(clipboard)
{
    const QKeySequence::StandardKey keys[CommandCount] = {
        QKeySequence::Undo,  QKeySequence::Redo,   QKeySequence::Cut,      QKeySequence::Copy,
        QKeySequence::Paste, QKeySequence::Delete, QKeySequence::SelectAll};
    for (int c = 0; c < CommandCount; ++c) {
        auto* action = new QAction(title(static_cast<Command>(c)), window);
        action->setShortcuts(keys[c]);
        // Window-wide: a focused text field takes its own keys first (it asks for them), so the
        // window's commands get only what no field wants.
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        const auto command = static_cast<Command>(c);
        connect(action, &QAction::triggered, this, [this, command] { perform(command); });
        m_actions[c] = action;
    }
}

void EditCommands::fillMenu(QMenu* menu)
{
    menu->addAction(m_actions[Undo]);
    menu->addAction(m_actions[Redo]);
    menu->addSeparator();
    for (const Command c : {Cut, Copy, Paste, Delete, SelectAll})
        menu->addAction(m_actions[c]);
    connect(menu, &QMenu::aboutToShow, this, &EditCommands::validate);
    // The keys work whatever the menu showed when it was last open; each command checks itself.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        for (QAction* action : m_actions)
            action->setEnabled(true);
    });
}

QWidget* EditCommands::focused() const
{
    QWidget* widget = QApplication::focusWidget();
    return widget && widget->window() == m_window ? widget : nullptr;
}

bool EditCommands::listHasFocus() const
{
    QWidget* widget = focused();
    QTableView* list = m_window->documentList();
    return !widget || widget == list || widget == list->viewport();
}

bool EditCommands::canPerform(Command command) const
{
    QWidget* widget = focused();
    const TextEditing text = TextEditing::of(widget);
    const auto context = m_context.lock();
    UndoManager* undo = context ? context->undoManager() : nullptr;
    EditTarget* target = EditTarget::around(widget);
    switch (command) {
    case Undo: return text.canUndo() || (target && target->canUndoEdit()) || (undo && undo->canUndo());
    case Redo: return text.canRedo() || (target && target->canRedoEdit()) || (undo && undo->canRedo());
    case Cut: return text.exists() && !text.readOnly() && text.hasSelection();
    case Copy:
        if (text.exists())
            return text.hasSelection();
        return (target && !target->selectedEditText().isEmpty()) || !m_window->selectedUids().isEmpty();
    case Paste:
        if (text.exists())
            return !text.readOnly() && QApplication::clipboard()->mimeData()
                   && QApplication::clipboard()->mimeData()->hasText();
        return m_clipboard->pasteAction()->isEnabled();
    case Delete:
        if (text.exists())
            return !text.readOnly() && text.hasSelection();
        return listHasFocus() && !m_window->selectedUids().isEmpty();
    case SelectAll:
        if (text.exists())
            return !text.isEmpty();
        return listHasFocus() && m_window->documentList()->model()->rowCount() > 0;
    case CommandCount: break;
    }
    return false;
}

bool EditCommands::perform(Command command)
{
    if (!canPerform(command))
        return false;
    QWidget* widget = focused();
    const TextEditing text = TextEditing::of(widget);
    EditTarget* target = EditTarget::around(widget);
    switch (command) {
    case Undo:
        if (text.canUndo())
            text.run([](auto* w) { w->undo(); });
        else if (target && target->canUndoEdit())
            target->undoEdit();
        else
            return undoRecords(true);
        return true;
    case Redo:
        if (text.canRedo())
            text.run([](auto* w) { w->redo(); });
        else if (target && target->canRedoEdit())
            target->redoEdit();
        else
            return undoRecords(false);
        return true;
    case Cut: text.run([](auto* w) { w->cut(); }); return true;
    case Copy:
        if (text.exists())
            text.run([](auto* w) { w->copy(); });
        else if (target && !target->selectedEditText().isEmpty())
            QApplication::clipboard()->setText(target->selectedEditText());
        else
            return m_clipboard->copy();
        return true;
    case Paste:
        if (text.exists())
            text.run([](auto* w) { w->paste(); });
        else
            return m_clipboard->paste();
        return true;
    case Delete:
        if (text.exists())
            text.removeSelection();
        else
            return m_window->trashSelected() > 0;
        return true;
    case SelectAll:
        if (text.exists())
            text.run([](auto* w) { w->selectAll(); });
        else
            m_window->documentList()->selectAll();
        return true;
    case CommandCount: break;
    }
    return false;
}

bool EditCommands::undoRecords(bool undo)
{
    const auto context = m_context.lock();
    UndoManager* manager = context ? context->undoManager() : nullptr;
    if (!manager)
        return false;
    if (undo)
        manager->undo();
    else
        manager->redo();
    // What came back is saved at once, as every other change of the records is.
    context->zqSaveAndHandleError();
    return true;
}

void EditCommands::validate()
{
    for (int c = 0; c < CommandCount; ++c)
        m_actions[c]->setEnabled(canPerform(static_cast<Command>(c)));
    // The record step's name ("Import") follows the title, as the platform's Edit menus show it.
    const auto context = m_context.lock();
    UndoManager* manager = context ? context->undoManager() : nullptr;
    const TextEditing text = TextEditing::of(focused());
    const auto titled = [&](Command c, const QString& step) {
        m_actions[c]->setText(step.isEmpty() ? title(c) : title(c) + u' ' + step);
    };
    EditTarget* target = EditTarget::around(focused());
    const bool undoesRecords = manager && !text.canUndo() && !(target && target->canUndoEdit());
    const bool redoesRecords = manager && !text.canRedo() && !(target && target->canRedoEdit());
    titled(Undo, undoesRecords && manager->canUndo() ? manager->undoActionName() : QString());
    titled(Redo, redoesRecords && manager->canRedo() ? manager->redoActionName() : QString());
}
