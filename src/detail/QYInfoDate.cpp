#include "detail/QYInfoDate.h"

#include "detail/DatePopover.h"
#include "detail/PaneBinding.h"
#include "detail/QYDateTextField.h"
#include "foundation/Localization.h"
#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

void QYInfoDate::buildView(QWidget* view)
{
    QVBoxLayout* layout = paneLayout(view, lc(QStringLiteral("Date")));
    m_field = new QYDateTextField(view);
    m_field->setResponderDelegate(this);
    m_field->setProperty("tag", 3);
    layout->addWidget(m_field);
    m_popover = new DatePopover(false, m_field);
    m_field->setPopover(m_popover);
    m_binding = new PaneBinding(*this, m_field, attr::date, m_field->valueTransformerName());
    m_field->setTarget({[this] { return document() ? document()->dateValue(attr::date) : QDateTime(); },
                        [this](const QDateTime& date) {
                            if (document())
                                document()->setValue(attr::date, date);
                            saveEdit();
                        }});
    connect(m_popover, &DatePopover::dateChosen, this, [this](const QDate& date) {
        if (document())
            document()->setValue(attr::date, date.startOfDay());
        saveEdit();
        m_popover->close();
    });
    connect(m_popover, &DatePopover::todayChosen, m_field, &QYDateTextField::doSetToday);
    setHighlightField(attr::date, m_field);
}

void QYInfoDate::documentChanged()
{
    m_binding->attach();
    // Without a date the calendar opens on today, which is not written to the document.
    if (document() && !document()->dateValue(attr::date).isValid())
        m_popover->calendar()->setSelectedDate(QDate::currentDate());
}
