/*
 * A two-pane splitter that applies its own limits and resize rule on top of QSplitter. Limits
 * arrive as dynamic properties; drags and moveDivider clamp the first pane to them, and resizes
 * are worked out by resizeSplit. m_lastSizes links these paths: it holds the pane sizes from
 * before a resize, so code that changes the sizes must also update it.
 */
#include "kit/QYSplitView.h"

#include "kit/IBKeys.h"

#include "foundation/SoftAssert.h"
#include "foundation/TextUtils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>

// The divider: a line in the palette's mid colour; dragging it keeps the first pane within its
// limits.
class SplitHandle : public QSplitterHandle
{
public:
    SplitHandle(Qt::Orientation orientation, QYSplitView* parent) : QSplitterHandle(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembers where inside the divider it was grabbed, so that it does not jump to the
        // pointer on the first move.
        if (event->button() == Qt::LeftButton)
            m_offset = along(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        auto* split = static_cast<QYSplitView*>(splitter());
        // The handle moves during the drag, so the pointer is measured in the splitter's
        // coordinates. Grabbed at 1 with the pointer at 201, the divider's edge goes to 200.
        const double wanted = along(split->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
        // std::clamp needs its upper bound to be no less than the lower one. In a view too short
        // for both limits the minimum wins: 200 and 150 give 200.
        const double pos = std::clamp(wanted, split->minLeft(), std::max(split->minLeft(), split->maxLeft()));
        moveSplitter(static_cast<int>(pos));
        split->rememberSizes();
    }

private:
    int along(QPoint p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    int m_offset = 0;
};

QYSplitView::QYSplitView(QWidget* parent) : QYSplitView(Qt::Horizontal, parent)
{
}

QYSplitView::QYSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    // QSplitter emits this for moves of the handle, not for setSizes, which is why setPaneSizes
    // does the same two steps itself.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        rememberSizes();
        didResizeSubviews();
    });
}

QYSplitView::~QYSplitView() = default;

QSplitterHandle* QYSplitView::createHandle()
{
    return new SplitHandle(orientation(), this);
}

bool QYSplitView::setValueForUndefinedKey(const QString& key, const QVariant& value)
{
    const auto number = [](const QVariant& v) { return static_cast<double>(mura::toFloat(v)); };
    // Each row pairs two names for one value, so "mintop" and "minleft" both set the first pane's
    // minimum, whatever the orientation.
    const QList<IBKeyEntry> table = {
        {{QStringLiteral("mintop"), QStringLiteral("minleft")},
         [&](const QVariant& v) { m_limits.minLeft = number(v); }},
        {{QStringLiteral("maxtop"), QStringLiteral("maxleft")},
         [&](const QVariant& v) { m_limits.maxLeft = number(v); }},
        {{QStringLiteral("minbottom"), QStringLiteral("minright")},
         [&](const QVariant& v) { m_limits.minRight = number(v); }},
        {{QStringLiteral("maxbottom"), QStringLiteral("maxright")},
         [&](const QVariant& v) { m_limits.maxRight = number(v); }},
        {{QStringLiteral("fixBottom"), QStringLiteral("fixRight")},
         [&](const QVariant& v) { m_fixRight = mura::toBool(v); }},
    };
    return handleIBKey(key, value, table);
}

void QYSplitView::awakeFromNib()
{
    checkTwoPanes("We need exactly 2 subviews, not more not less", "self.subviews.count == 2");
}

void QYSplitView::checkTwoPanes(const char* message, const char* expression, std::source_location loc)
{
    if (count() != 2)
        warnAssertionFailed(QString::fromLatin1(message), expression, loc);
}

double QYSplitView::splitLength() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

double QYSplitView::minLeft() const
{
    // Worked out from the present length at each call, so a limit read before a resize should not
    // be kept.
    return m_limits.effectiveMinLeft(splitLength());
}

double QYSplitView::minRight() const
{
    return m_limits.effectiveMinRight(splitLength());
}

double QYSplitView::maxLeft() const
{
    return m_limits.effectiveMaxLeft(splitLength());
}

double QYSplitView::maxRight() const
{
    return m_limits.effectiveMaxRight(splitLength());
}

SplitSizes QYSplitView::paneSizes() const
{
    const QList<int> list = sizes();
    // value() gives 0 for a pane that does not exist, so this also works before both panes are
    // added.
    return {static_cast<double>(list.value(0)), static_cast<double>(list.value(1))};
}

void QYSplitView::setPaneSizes(SplitSizes panes)
{
    // Fractions are cut off, and a second pane that would come out negative, when the first takes
    // more than the whole length, becomes 0. What is remembered afterwards is what QSplitter
    // really gave, not what was asked for.
    setSizes({static_cast<int>(panes.first), static_cast<int>(std::max(0.0, panes.second))});
    rememberSizes();
    didResizeSubviews();
}

void QYSplitView::setInitialPaneSizes(SplitSizes sizes)
{
    setSizes({static_cast<int>(sizes.first), static_cast<int>(sizes.second)});
    // Keeps the requested sizes rather than those QSplitter gave, so the next resize starts from
    // the request. didResizeSubviews is not called here.
    m_lastSizes = sizes;
}

void QYSplitView::rememberSizes()
{
    m_lastSizes = paneSizes();
}

void QYSplitView::moveDivider(double first)
{
    const double pos = std::clamp(first, minLeft(), std::max(minLeft(), maxLeft()));
    // The second pane gets the rest: with a length of 500 and the divider at 200, it gets 300 less
    // the divider's thickness.
    setPaneSizes({pos, splitLength() - kDividerThickness - pos});
}

void QYSplitView::updateSplitview()
{
    // Lays out the current sizes again for the present length; unlike a resize, it does not pass
    // the limits.
    setPaneSizes(layoutSplit(splitLength(), kDividerThickness, paneSizes(), m_fixRight));
}

bool QYSplitView::event(QEvent* event)
{
    QString key;
    QVariant value;
    // Property changes fill the limits; the Polish event, which comes before the view is first
    // shown, checks the pane count once more.
    if (dynamicPropertyKey(this, event, key, value))
        setValueForUndefinedKey(key, value);
    else if (event->type() == QEvent::Polish)
        checkTwoPanes("An important assertion did fail. Please send this error.", "!!(self.subviews.count == 2)");
    return QSplitter::event(event);
}

void QYSplitView::resizeEvent(QResizeEvent* event)
{
    // The base class shares out the space without emitting splitterMoved, so m_lastSizes still
    // holds the sizes from before. While nothing has been remembered, the current sizes stand in
    // for them.
    QSplitter::resizeEvent(event);
    if (count() != 2)
        return;
    // Qt has shared out the change already; the rule starts again from the sizes before it.
    resizeSubviewsWithOldSize(m_lastSizes == SplitSizes{} ? paneSizes() : m_lastSizes);
}

void QYSplitView::resizeSubviewsWithOldSize(SplitSizes before)
{
    // setPaneSizes also remembers the result, which becomes the starting point of the next resize.
    setPaneSizes(resizeSplit(m_limits, splitLength(), kDividerThickness, before, fixRight()));
}
