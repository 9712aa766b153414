#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;
class QPushButton;

// The calendar that a date field opens beside itself: a month calendar with a Today button and,
// for the payment date, a button that takes the document date. It closes when the user clicks
// elsewhere.
class DatePopover : public QFrame
{
    Q_OBJECT
public:
    explicit DatePopover(bool withDocumentDateButton, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* todayButton() const { return m_today; }
    // nullptr without that button.
    QPushButton* documentDateButton() const { return m_documentDate; }

    // Shows the calendar on `date` at the right edge of `anchor`.
    void showBeside(QWidget* anchor, const QDate& date);

signals:
    void dateChosen(const QDate& date);
    void todayChosen();
    void documentDateChosen();

private:
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_today = nullptr;
    QPushButton* m_documentDate = nullptr;
};
