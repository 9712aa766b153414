#pragma once

#include "foundation/ZQDebouncer.h"

#include <QScrollArea>

#include <memory>

class Clock;
class QScrollBar;

// A scroll area that tells the program, once scrolling has settled (0.15 s without a further
// step), that a popover may be shown again ("NOTIFICATION_showPopover"). Its content has 8 pixels
// of room above and below.
class QYScrollView : public QScrollArea
{
    Q_OBJECT
public:
    // `clock` null: the system clock.
    explicit QYScrollView(QWidget* parent = nullptr, std::shared_ptr<Clock> clock = {});
    ~QYScrollView() override;

    static constexpr double kSettleSeconds = 0.15;
    QMargins contentInsets() const { return {0, 8, 0, 8}; }

    // Shows `content` filling the view when the content scrolls itself (a list or a tree): the
    // view's own scroll bars stay off and the user's scrolling of the content counts as the view's.
    void setScrollingContent(QAbstractScrollArea* content);

public slots:
    void scrollViewDidScroll();

private:
    static void closePopoverAfterScrollDebounce();
    void observe(QScrollBar* bar);

    ZQDebouncer m_settle;
};
