#pragma once

#include "detail/PropertyPane.h"

class QPlainTextEdit;

// The document as JSON, refreshed after every change of one of its stored values (debugging).
class QYInfoDebug : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    QString info() const;
    QPlainTextEdit* textView() const { return m_text; }

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    void refresh();
    QPlainTextEdit* m_text = nullptr;
};
