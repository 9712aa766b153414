#pragma once

#include "detail/PropertyPane.h"

class QLabel;

// The document's identifier, for debugging.
class QYInfoID : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    QLabel* label() const { return m_label; }

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    QLabel* m_label = nullptr;
};
