#pragma once

#include "kit/SplitLimits.h"

#include <QSplitter>

#include <source_location>

// A split view of exactly two panes with a one-pixel divider, whose pane sizes stay within limits
// set in its .ui file ("minleft"/"mintop", "maxleft"/"maxtop", "minright"/"minbottom",
// "maxright"/"maxbottom") and which keeps the first pane's size on resize, or the second's with
// "fixRight"/"fixBottom".
class QYSplitView : public QSplitter
{
    Q_OBJECT
public:
    explicit QYSplitView(QWidget* parent = nullptr);
    explicit QYSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~QYSplitView() override;

    bool setValueForUndefinedKey(const QString& key, const QVariant& value);
    // Once the panes are in: checks that there are two.
    virtual void awakeFromNib();

    // The limits in force now.
    double minLeft() const;
    double minRight() const;
    double maxLeft() const;
    double maxRight() const;
    const SplitLimits& storedLimits() const { return m_limits; }
    void setStoredLimits(const SplitLimits& limits) { m_limits = limits; }
    bool fixRight() const { return m_fixRight; }
    void setFixRight(bool fixRight) { m_fixRight = fixRight; }

    static constexpr int kDividerThickness = 1;

    // Puts the divider where the first pane is `first` long, within the limits, and keeps it there
    // on later resizes as a drag of the divider would.
    void moveDivider(double first);

    // Lays the two panes out from the first pane's current size.
    virtual void updateSplitview();
    // The panes' sizes to start from, also before the view has a size of its own: the first resize
    // keeps the fixed pane at its size instead of sharing the room out in proportion.
    void setInitialPaneSizes(SplitSizes sizes);

    // The length along the split, and the panes' lengths.
    double splitLength() const;
    SplitSizes paneSizes() const;

protected:
    QSplitterHandle* createHandle() override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void setPaneSizes(SplitSizes sizes);
    // After a resize: the panes from their sizes before it.
    virtual void resizeSubviewsWithOldSize(SplitSizes before);
    virtual void didResizeSubviews() {}

private:
    friend class SplitHandle;
    void checkTwoPanes(const char* message, const char* expression,
                       std::source_location loc = std::source_location::current());
    void rememberSizes();

    SplitLimits m_limits;
    bool m_fixRight = false;
    SplitSizes m_lastSizes;
};
