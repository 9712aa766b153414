#pragma once

#include <QPlainTextEdit>

// A text view in which Tab and Backtab move the focus on and back, with the system font and its
// text 2 pixels lower than usual; it carries a tag for the code that reads it.
class QYTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit QYTextView(QWidget* parent = nullptr);

    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

private:
    qint64 m_tag = 0;
};
