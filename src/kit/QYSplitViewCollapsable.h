#pragma once

#include "kit/QYSplitView.h"

#include <QAbstractButton>
#include <QPointer>

// A split view whose second pane collapses and comes back with a toggle; its toggle button shows
// the collapsed state and its group view is shown only while the pane is collapsed.
class QYSplitViewCollapsable : public QYSplitView
{
    Q_OBJECT
public:
    explicit QYSplitViewCollapsable(QWidget* parent = nullptr);
    explicit QYSplitViewCollapsable(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isCollapsed() const;
    void updateSplitview() override;
    void updateToggle();

    QAbstractButton* toggleButton() const { return m_toggleButton; }
    void setToggleButton(QAbstractButton* button);
    QWidget* toggleGroupView() const { return m_toggleGroupView; }
    void setToggleGroupView(QWidget* view);
    double lastDividerPosition() const { return m_lastDividerPosition; }

public slots:
    void doToggleCollapse();

signals:
    // The second pane collapsed (true) or came back (false).
    void collapsedChanged(bool collapsed);

protected:
    void childEvent(QChildEvent* event) override;
    void didResizeSubviews() override { updateToggle(); }
    // A collapsed pane stays collapsed.
    void resizeSubviewsWithOldSize(SplitSizes before) override;

private:
    void applyCollapsibility();

    double m_lastDividerPosition = 0;
    bool m_shownCollapsed = false;
    QPointer<QAbstractButton> m_toggleButton;
    QPointer<QWidget> m_toggleGroupView;
};
