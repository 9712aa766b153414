#include "kit/QYSplitViewCollapsable.h"

#include <QChildEvent>

QYSplitViewCollapsable::QYSplitViewCollapsable(QWidget* parent) : QYSplitViewCollapsable(Qt::Horizontal, parent)
{
}

QYSplitViewCollapsable::QYSplitViewCollapsable(Qt::Orientation orientation, QWidget* parent)
    : QYSplitView(orientation, parent)
{
}

void QYSplitViewCollapsable::childEvent(QChildEvent* event)
{
    QYSplitView::childEvent(event);
    if (event->added())
        applyCollapsibility();
}

void QYSplitViewCollapsable::applyCollapsibility()
{
    // Only the second pane collapses, whatever its minimum size. A pane added with addWidget is
    // counted only after its child event, so this runs again before each toggle.
    if (count() >= 1)
        setCollapsible(0, false);
    if (count() >= 2)
        setCollapsible(1, true);
}

bool QYSplitViewCollapsable::isCollapsed() const
{
    const SplitSizes panes = paneSizes();
    return count() >= 2 && (panes.second <= 0 || splitLength() == panes.first);
}

void QYSplitViewCollapsable::updateSplitview()
{
    if (isCollapsed()) {
        setPaneSizes({splitLength(), 0});
        return;
    }
    QYSplitView::updateSplitview();
}

void QYSplitViewCollapsable::resizeSubviewsWithOldSize(SplitSizes before)
{
    if (before.second <= 0)
        setPaneSizes({splitLength(), 0});
    else
        QYSplitView::resizeSubviewsWithOldSize(before);
}

void QYSplitViewCollapsable::updateToggle()
{
    const bool collapsed = isCollapsed();
    if (m_toggleButton) {
        m_toggleButton->setCheckable(true);
        m_toggleButton->setChecked(collapsed);
    }
    if (m_toggleGroupView)
        m_toggleGroupView->setVisible(collapsed);
    if (collapsed != m_shownCollapsed) {
        m_shownCollapsed = collapsed;
        emit collapsedChanged(collapsed);
    }
}

void QYSplitViewCollapsable::setToggleButton(QAbstractButton* button)
{
    if (m_toggleButton)
        disconnect(m_toggleButton, nullptr, this, nullptr);
    m_toggleButton = button;
    if (button)
        connect(button, &QAbstractButton::clicked, this, &QYSplitViewCollapsable::doToggleCollapse);
    updateToggle();
}

void QYSplitViewCollapsable::setToggleGroupView(QWidget* view)
{
    m_toggleGroupView = view;
    updateToggle();
}

void QYSplitViewCollapsable::doToggleCollapse()
{
    applyCollapsibility();
    const double length = splitLength();
    double position = 0;
    if (isCollapsed()) {
        const double most = length - minRight();
        if (m_lastDividerPosition < 1.0)
            m_lastDividerPosition = most;
        position = std::min(m_lastDividerPosition, most);
    } else {
        m_lastDividerPosition = paneSizes().first;
        position = length;
    }
    setPaneSizes({position, length - position - kDividerThickness});
}
