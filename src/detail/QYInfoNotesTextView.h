#pragma once

#include "kit/QYTextView.h"

// The notes text: the pane around it grows and shrinks with the text.
class QYInfoNotesTextView : public QYTextView
{
    Q_OBJECT
public:
    explicit QYInfoNotesTextView(QWidget* parent = nullptr);

    // The height the text needs: at least 41, else its lines plus 8.
    int neededHeight() const;
    // The height of the pane that shows the text: the needed height plus 44 (85 when empty).
    int paneHeight() const { return neededHeight() + 44; }

signals:
    void heightChanged(int paneHeight);
    // The focus left the text: what was typed goes into the document.
    void editingFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateHeightAccordingToContent();
    int m_lastHeight = -1;
};
