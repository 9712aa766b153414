#pragma once

#include "kit/QYTextField.h"

#include <QDateTime>
#include <QPointer>

#include <functional>

class DatePopover;

// A date field: the first click opens its calendar, the arrow keys step its date by days, with
// Alt by months and with Ctrl by years. Stepping and Today write the date straight into what the
// field's binding shows.
class QYDateTextField : public QYTextField
{
    Q_OBJECT
public:
    struct Target
    {
        std::function<QDateTime()> read;
        std::function<void(const QDateTime&)> write;
    };

    explicit QYDateTextField(QWidget* parent = nullptr);

    void setTarget(Target target) { m_target = std::move(target); }
    DatePopover* popover() const { return m_popover; }
    void setPopover(DatePopover* popover) { m_popover = popover; }
    // Asked to open a calendar instead of the field's own (the payment date's pane does).
    void setPopoverOpener(std::function<void()> opener) { m_opener = std::move(opener); }
    // The clock of stepping an empty field and of Today; the current time unless a test sets one.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    void showPopover();
    // Moves the bound date; an empty one becomes now, unmoved.
    void addingDays(int days, int months, int years);
    // The current moment into the bound date; the calendar closes.
    void doSetToday();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QDateTime now() const;

    Target m_target;
    QPointer<DatePopover> m_popover;
    std::function<void()> m_opener;
    std::function<QDateTime()> m_now;
};
