#pragma once

#include <QObject>

#include <functional>
#include <memory>

class LibraryWindow;
class QAction;
class QYTabrinoLibrary;

// Copy and paste of one library window: copy puts the selected documents on the clipboard (the
// own record types and their PDFs as files); paste hands the clipboard to the import. Paste is
// enabled while the clipboard offers something the import takes.
class ClipboardCommands : public QObject
{
    Q_OBJECT
public:
    using LibraryLookup = std::function<std::shared_ptr<QYTabrinoLibrary>()>;

    // Without a lookup the window's library is the current one.
    explicit ClipboardCommands(LibraryWindow* window, LibraryLookup library = {});

    // False when nothing is selected.
    bool copy();
    // True when the import took something.
    bool paste();

    QAction* copyAction() const { return m_copy; }
    QAction* pasteAction() const { return m_paste; }

private:
    void updatePaste();

    LibraryWindow* m_window;
    LibraryLookup m_library;
    QAction* m_copy;
    QAction* m_paste;
};
