/*
 * Feeds scroll steps from its own bars, or from those of a content that scrolls itself, into one
 * debouncer, which posts the popover notification when they stop.
 */
#include "kit/QYScrollView.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QScrollBar>

QYScrollView::QYScrollView(QWidget* parent, std::shared_ptr<Clock> clock)
    : QScrollArea(parent), m_settle(kSettleSeconds, std::move(clock))
{
    const QMargins insets = contentInsets();
    setViewportMargins(insets.left(), insets.top(), insets.right(), insets.bottom());
    observe(verticalScrollBar());
    observe(horizontalScrollBar());
}

void QYScrollView::observe(QScrollBar* bar)
{
    // valueChanged also fires when code moves the bar, unlike the actionTriggered signal used for
    // scrolling content.
    connect(bar, &QScrollBar::valueChanged, this, &QYScrollView::scrollViewDidScroll);
}

void QYScrollView::setScrollingContent(QAbstractScrollArea* content)
{
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea takes ownership of `content` and deletes the widget it held before.
    setWidget(content);
    // The user's steps only: a content that puts its position back after a rebuild has not been
    // scrolled.
    for (QScrollBar* bar : {content->verticalScrollBar(), content->horizontalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, &QYScrollView::scrollViewDidScroll);
}

QYScrollView::~QYScrollView()
{
    m_settle.dispose();
}

void QYScrollView::scrollViewDidScroll()
{
    // Each step starts the wait again: steps at 0, 0.1 and 0.2 s lead to one post at about 0.35 s.
    // The callback is static and needs no view.
    m_settle.debounce(&QYScrollView::closePopoverAfterScrollDebounce);
}

void QYScrollView::closePopoverAfterScrollDebounce()
{
    // The debouncer runs it on the main thread.
    NotificationCenter::defaultCenter().post(NOTIFICATION_showPopover);
}
