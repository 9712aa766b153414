#include "detail/DatePopover.h"

#include "foundation/Localization.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DatePopover::DatePopover(bool withDocumentDateButton, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout;
    m_today = new QPushButton(lc(QStringLiteral("Today")), this);
    buttons->addWidget(m_today);
    if (withDocumentDateButton) {
        m_documentDate = new QPushButton(lc(QStringLiteral("Document Date")), this);
        buttons->addWidget(m_documentDate);
        connect(m_documentDate, &QPushButton::clicked, this, &DatePopover::documentDateChosen);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePopover::dateChosen);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePopover::dateChosen);
    connect(m_today, &QPushButton::clicked, this, &DatePopover::todayChosen);
}

void DatePopover::showBeside(QWidget* anchor, const QDate& date)
{
    if (date.isValid())
        m_calendar->setSelectedDate(date);
    adjustSize();
    if (anchor)
        move(anchor->mapToGlobal(QPoint(anchor->width(), (anchor->height() - height()) / 2)));
    show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}
