#pragma once

#include <QLabel>
#include <QPalette>

// The label of the source tree's rows: dimmed, it shows its text in the disabled colour; on a
// selected, emphasised row it shows it in the selected text colour, except while it is edited.
class QYOptionalDimmedTextField : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    bool dimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    // The row it shows is selected and emphasised.
    void setEmphasized(bool emphasized);
    void setEditing(bool editing);

    // The colour its text takes.
    static QColor textColor(const QPalette& palette, bool dimmed, bool emphasized, bool editing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dimmed = false;
    bool m_emphasized = false;
    bool m_editing = false;
};
