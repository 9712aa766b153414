#include "kit/QYScrollView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QScrollBar>

QYScrollView::QYScrollView(QWidget* parent, std::shared_ptr<Clock> clock)
    : QScrollArea(parent), m_settle(kSettleSeconds, std::move(clock))
{
    const QMargins insets = contentInsets();
    setViewportMargins(insets.left(), insets.top(), insets.right(), insets.bottom());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &QYScrollView::scrollViewDidScroll);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &QYScrollView::scrollViewDidScroll);
}

QYScrollView::~QYScrollView()
{
    m_settle.dispose();
}

void QYScrollView::scrollViewDidScroll()
{
    m_settle.debounce(&QYScrollView::closePopoverAfterScrollDebounce);
}

void QYScrollView::closePopoverAfterScrollDebounce()
{
    // The debouncer runs it on the main thread.
    NotificationCenter::defaultCenter().post(NOTIFICATION_showPopover);
}
