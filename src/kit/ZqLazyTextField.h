#pragma once

#include <QPlainTextEdit>

#include <functional>

// A text field of the popovers that grows with its text and hands its text over only when it loses
// the focus, not on every key.
class ZqLazyTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    // `placeholder` is a key of the string table.
    ZqLazyTextField(const QString& placeholder, const QString& text, std::function<void(const QString&)> onCommit,
                    QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }
    bool isFocused() const { return m_focused; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(const QString&)> m_onCommit;
    bool m_focused = false;
};
