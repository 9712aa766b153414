#pragma once

#include "detail/PropertyPane.h"

#include <QDateTime>

class DatePopover;
class PaneBinding;
class QYDateTextField;

// The payment date: its calendar always opens on today, and can take the document date.
class QYInfoPayment : public PropertyPane
{
    Q_OBJECT
public:
    using PropertyPane::PropertyPane;
    QYDateTextField* textField() const { return m_field; }
    DatePopover* popover() const { return m_popover; }
    QDateTime tempDateValue() const { return m_tempDate; }

    void openDatePopover();
    void closeDatePopover();
    // The calendar's date, the start of today, or the document date becomes the payment date.
    void doCalendarAction(const QDate& date);
    void doSetToday();
    void doSetDate();

protected:
    void buildView(QWidget* view) override;
    void documentChanged() override;

private:
    void setPaymentDate(const QDateTime& date);

    QYDateTextField* m_field = nullptr;
    DatePopover* m_popover = nullptr;
    PaneBinding* m_binding = nullptr;
    QDateTime m_tempDate;
};
