#include "detail/QYInfoPayment.h"

#include "detail/DatePopover.h"
#include "detail/PaneBinding.h"
#include "detail/QYDateTextField.h"
#include "foundation/Localization.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QVBoxLayout>

void QYInfoPayment::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Payment Date")));
    m_field = new QYDateTextField(view);
    m_field->setProperty("tag", 9);
    layout->addWidget(m_field);
    m_popover = new DatePopover(true, m_field);
    m_binding = new PaneBinding(*this, m_field, attr::paymentDate, m_field->valueTransformerName());
    m_field->setTarget({[this] { return document() ? document()->dateValue(attr::paymentDate) : QDateTime(); },
                        [this](const QDateTime& date) { setPaymentDate(date); }});
    m_field->setPopoverOpener([this] { openDatePopover(); });
    connect(m_popover, &DatePopover::dateChosen, this, &QYInfoPayment::doCalendarAction);
    connect(m_popover, &DatePopover::todayChosen, this, &QYInfoPayment::doSetToday);
    connect(m_popover, &DatePopover::documentDateChosen, this, &QYInfoPayment::doSetDate);
}

void QYInfoPayment::documentChanged()
{
    m_binding->attach();
}

void QYInfoPayment::openDatePopover()
{
    if (!m_popover || !m_field->window()->isVisible())
        return;
    m_tempDate = QDate::currentDate().startOfDay();
    m_popover->documentDateButton()->setEnabled(document() && document()->dateValue(attr::date).isValid());
    m_popover->showBeside(m_field, m_tempDate.date());
}

void QYInfoPayment::closeDatePopover()
{
    if (m_popover)
        m_popover->close();
}

void QYInfoPayment::doCalendarAction(const QDate& date)
{
    MuraLogger::info(QStringLiteral("Action"));
    if (!document())
        return;
    m_tempDate = date.startOfDay();
    closeDatePopover();
    setPaymentDate(m_tempDate);
}

void QYInfoPayment::doSetToday()
{
    if (!document())
        return;
    setPaymentDate(QDate::currentDate().startOfDay());
    closeDatePopover();
}

void QYInfoPayment::doSetDate()
{
    if (!document())
        return;
    const QDateTime date = document()->dateValue(attr::date);
    if (!date.isValid())
        return;
    setPaymentDate(date);
    closeDatePopover();
}

void QYInfoPayment::setPaymentDate(const QDateTime& date)
{
    if (document())
        document()->setValue(attr::paymentDate, date);
    saveEdit();
}
