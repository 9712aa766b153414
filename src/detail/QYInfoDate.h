#pragma once

#include "detail/PropertyPane.h"

class DatePopover;
class PaneBinding;
class QYDateTextField;

// The document date, with its calendar; a found date hovered in the PDF tints the field.
class QYInfoDate : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    QYDateTextField* dateTextField() const { return m_field; }
    DatePopover* popover() const { return m_popover; }

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    QYDateTextField* m_field = nullptr;
    DatePopover* m_popover = nullptr;
    PaneBinding* m_binding = nullptr;
};
