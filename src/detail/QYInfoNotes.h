#pragma once

#include "detail/PropertyPane.h"

class QYInfoNotesTextView;

// The document's notes, free text in a field that grows with it.
class QYInfoNotes : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    QYInfoNotesTextView* textView() const { return m_text; }
    static constexpr int kTag = 200;
    // Characters of the notes the window lays out. Longer notes (a megabyte pasted or synced
    // in) are shown cut and read-only, so that editing here never replaces the whole stored text
    // with its beginning.
    static constexpr qsizetype kMaxShownLength = 20000;
    // What was typed goes into the document (done when the text loses the focus).
    void storeNotes();

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    void showNotes();

    QYInfoNotesTextView* m_text = nullptr;
    bool m_showing = false;
    bool m_cut = false; // the view shows only the beginning of the notes
};
