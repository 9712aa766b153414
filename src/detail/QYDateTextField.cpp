#include "detail/QYDateTextField.h"

#include "detail/DatePopover.h"
#include "detail/DateStepping.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/SoftAssert.h"

#include <QKeyEvent>

QYDateTextField::QYDateTextField(QWidget* parent) : QYTextField(parent)
{
    setValueTransformerName(QStringLiteral("QYShortDateTransformer"));
}

QDateTime QYDateTextField::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

void QYDateTextField::showPopover()
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    if (!m_popover)
        return;
    const QDateTime date = m_target.read ? m_target.read() : QDateTime();
    m_popover->showBeside(this, date.isValid() ? date.toLocalTime().date() : QDate());
}

void QYDateTextField::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus()) {
        if (m_opener)
            m_opener();
        else
            showPopover();
    }
    QYTextField::mousePressEvent(event);
}

void QYDateTextField::keyPressEvent(QKeyEvent* event)
{
    const auto step = DateStepping::stepForKey(event->key(), event->modifiers());
    if (!step) {
        QYTextField::keyPressEvent(event);
        return;
    }
    MuraLogger::debug(QStringLiteral("••• step = %1 %2 %3").arg(step->days).arg(step->months).arg(step->years));
    addingDays(step->days, step->months, step->years);
    event->accept();
}

void QYDateTextField::addingDays(int days, int months, int years)
{
    if (!m_target.read || !m_target.write)
        return;
    m_target.write(DateStepping::moved(m_target.read(), {days, months, years}, now()));
}

void QYDateTextField::doSetToday()
{
    if (m_target.write)
        m_target.write(now());
    if (m_popover)
        m_popover->close();
}
