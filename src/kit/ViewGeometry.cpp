/*
 * Moves, sizes and stacks rectangles, and applies the same arithmetic to widgets. The widget
 * setters read the geometry as a QRectF, run the matching rectangle function on it and write it
 * back through setFrame, where remaining fractions become whole pixels. Packing works on lists of
 * StackedFrame; its widget versions collect the children's frames, pack them, write them back and
 * resize the view last.
 */
#include "kit/ViewGeometry.h"

#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace {

constexpr const char* kMaskProperty = "autoresizingMask";

QList<QWidget*> childWidgets(QWidget* view)
{
    QList<QWidget*> widgets;
    // A child that is a window of its own, such as a dialog, is not placed inside the view and is
    // left out. The order of children() becomes the packing order.
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            widgets.append(widget);
    return widgets;
}

template <class Change>
void changeFrame(QWidget* view, Change change)
{
    QRectF frame = frameOf(view);
    change(frame);
    setFrame(view, frame);
}

} // namespace

int autoresizingMask(const QWidget* view)
{
    // A view without the property answers 0, so no flag counts as set.
    return view->property(kMaskProperty).toInt();
}

void setAutoresizingMask(QWidget* view, int mask)
{
    view->setProperty(kMaskProperty, mask);
}

void fillWithView(QWidget* host, QWidget* view)
{
    // A layout the host already has is kept, with its own margins and spacing.
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    view->setParent(host);
    // The layout does its work later; this gives the view its size at once.
    view->setGeometry(host->rect());
    setStretch(view, true);
    host->layout()->addWidget(view);
    view->show();
}

double roundHalfAway(double value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::round(value);
}

QRectF frameOf(const QWidget* view)
{
    return QRectF(view->geometry());
}

void setFrame(QWidget* view, const QRectF& frame)
{
    // Positions go to the nearest pixel and sizes go up, so that content is not cut: x 10.4
    // becomes 10, width 10.4 becomes 11.
    view->setGeometry(QRect(static_cast<int>(roundHalfAway(frame.x())), static_cast<int>(roundHalfAway(frame.y())),
                            static_cast<int>(std::ceil(frame.width())), static_cast<int>(std::ceil(frame.height()))));
}

double right(const QRectF& frame)
{
    return frame.x() + frame.width();
}

QPointF center(const QRectF& frame)
{
    return frame.center();
}

void setX(QRectF& frame, double value)
{
    // moveLeft keeps the width, where QRectF::setLeft would stretch the frame.
    frame.moveLeft(roundHalfAway(value));
}

void setLeft(QRectF& frame, double value)
{
    setX(frame, value);
}

void setY(QRectF& frame, double value)
{
    frame.moveTop(roundHalfAway(value));
}

void setRight(QRectF& frame, double value)
{
    // The frame moves and keeps its width: a right edge of 100 with width 30 puts x at 70.
    frame.moveLeft(roundHalfAway(value - frame.width()));
}

void setWidth(QRectF& frame, double value)
{
    // The left edge stays, so the right edge moves.
    frame.setWidth(std::ceil(value));
}

void setHeight(QRectF& frame, double value)
{
    frame.setHeight(std::ceil(value));
}

void setSize(QRectF& frame, QSizeF size)
{
    frame.setSize(QSizeF(std::ceil(size.width()), std::ceil(size.height())));
}

void setOrigin(QRectF& frame, QPointF origin)
{
    // Not rounded, unlike setX and setY; a fraction stays in the rectangle.
    frame.moveTopLeft(origin);
}

void setCenter(QRectF& frame, QPointF c)
{
    // The corner may fall on a half: centre 50 with width 25 gives x 37.5, which setFrame turns
    // into 38 for a widget.
    frame.moveTopLeft(QPointF(c.x() - frame.width() * 0.5, c.y() - frame.height() * 0.5));
}

void setCenterX(QRectF& frame, double value)
{
    setCenter(frame, QPointF(roundHalfAway(value), center(frame).y()));
}

void setCenterY(QRectF& frame, double value)
{
    setCenter(frame, QPointF(center(frame).x(), roundHalfAway(value)));
}

void normalizeFrame(QRectF& frame)
{
    // Sizes go to the nearest whole number here, not up: width 10.2 becomes 10.
    frame = QRectF(roundHalfAway(frame.x()), roundHalfAway(frame.y()), roundHalfAway(frame.width()),
                   roundHalfAway(frame.height()));
}

void setSizeWithAspectFit(QRectF& frame, QSizeF maximum)
{
    const double w = frame.width(), h = frame.height();
    // The smaller ratio makes both sides fit: 400 by 200 within 100 by 100 gives 0.25, hence 100
    // by 50. A ratio of 1 or more keeps the size, so nothing is enlarged.
    const double s = std::min(maximum.width() / w, maximum.height() / h);
    if (s < 1)
        setSize(frame, QSizeF(w * s, h * s));
    else
        setSize(frame, QSizeF(w, h));
}

void fitInSize(QRectF& frame, QSizeF size)
{
    double w = frame.width(), h = frame.height();
    // Height is fitted first, and the width is then tested as already scaled: 400 by 300 within
    // 200 by 100 becomes about 133.3 by 100, and the second step is not needed. The tests for 0
    // keep the divisions defined.
    if (h != 0 && h > size.height()) {
        const double f = size.height() / h;
        w *= f;
        h *= f;
    }
    if (w != 0 && w >= size.width()) {
        const double f = size.width() / w;
        w *= f;
        h *= f;
    }
    frame.setSize(QSizeF(w, h));
}

void setX(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setX(f, value); });
}

void setLeft(QWidget* view, double value)
{
    setX(view, value);
}

void setY(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setY(f, value); });
}

void setRight(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setRight(f, value); });
}

void setWidth(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setWidth(f, value); });
}

void setHeight(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setHeight(f, value); });
}

void setSize(QWidget* view, QSizeF size)
{
    changeFrame(view, [&](QRectF& f) { setSize(f, size); });
}

void setOrigin(QWidget* view, QPointF origin)
{
    changeFrame(view, [&](QRectF& f) { setOrigin(f, origin); });
}

void setCenter(QWidget* view, QPointF c)
{
    changeFrame(view, [&](QRectF& f) { setCenter(f, c); });
}

void setCenterX(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setCenterX(f, value); });
}

void setCenterY(QWidget* view, double value)
{
    changeFrame(view, [&](QRectF& f) { setCenterY(f, value); });
}

QWidget* normalizeFrame(QWidget* view)
{
    // A widget's geometry is whole already, so its frame comes out unchanged.
    changeFrame(view, [](QRectF& f) { normalizeFrame(f); });
    return view;
}

void setSizeWithAspectFit(QWidget* view, QSizeF maximum)
{
    changeFrame(view, [&](QRectF& f) { setSizeWithAspectFit(f, maximum); });
}

void fitInSize(QWidget* view, QSizeF size)
{
    changeFrame(view, [&](QRectF& f) { fitInSize(f, size); });
}

QWidget* setStretch(QWidget* view, bool stretch)
{
    setAutoresizingMask(view, stretch ? AutoresizeWidthSizable | AutoresizeHeightSizable : AutoresizeNone);
    return view;
}

QRectF fittedFrameRespectingMask(const QRectF& old, QSizeF fitted, int mask)
{
    QRectF frame(old.topLeft(), fitted);
    // Without this flag the right edge stays in place: x 100 and width 50 fitted to 80 gives x 70,
    // and the edge remains at 150.
    if (!(mask & AutoresizeMaxXMargin))
        frame.moveLeft(frame.x() - (fitted.width() - old.width()));
    // A flexible top margin anchors the bottom edge.
    if (mask & AutoresizeMaxYMargin)
        frame.moveTop(frame.y() - (fitted.height() - old.height()));
    return frame;
}

void sizeToFitRespectingAutoresizingMask(QWidget* view)
{
    const QRectF old = frameOf(view);
    const QSize hint = view->sizeHint();
    // A plain widget without a layout has no valid hint and keeps its frame.
    if (!hint.isValid())
        return;
    setFrame(view, fittedFrameRespectingMask(old, QSizeF(hint), autoresizingMask(view)));
}

// Places the visible frames at growing y, starting from `bottom`. Heights 20 and 30 with gap 5,
// top 3 and bottom 4 give y 4 and 29 and a height of 62; the gap after the last frame is taken off
// again.
double packVerticallyWithGap(double& height, QList<StackedFrame>& children, double gap, double top, double bottom)
{
    double total = bottom;
    // Both loops round the same sum of height and gap, so the total agrees with the places given
    // below.
    for (const auto& child : children)
        if (!child.hidden)
            total += roundHalfAway(child.frame.height() + gap);
    height = std::ceil(roundHalfAway(total - gap + top));
    double y = bottom;
    for (auto& child : children) {
        if (child.hidden)
            continue;
        child.frame.moveTop(y);
        y += roundHalfAway(child.frame.height() + gap);
    }
    return height;
}

// The two results differ: the returned x still includes the gap after the last frame, the width
// does not. Widths 20 and 30 with gap 5 and left 4 give x 64 and width 59.
double packHorizontallyWithGap(double& width, QList<StackedFrame>& children, double gap, double left)
{
    double x = left;
    for (auto& child : children) {
        if (child.hidden)
            continue;
        setLeft(child.frame, x);
        x += roundHalfAway(child.frame.width() + gap);
    }
    // Without the lower bound, a row with nothing visible could get a negative width.
    width = std::ceil(roundHalfAway(std::max(x - gap, 0.0)));
    return x;
}

namespace {

template <class Pack>
double packWidget(QWidget* view, Pack pack)
{
    const QList<QWidget*> widgets = childWidgets(view);
    QList<StackedFrame> frames;
    // isHidden is asked rather than isVisible, because the children of a view not yet on screen
    // are invisible but still need a place.
    for (QWidget* widget : widgets)
        frames.append({frameOf(widget), widget->isHidden()});
    const double answer = pack(frames);
    // The frames have kept the order of the widgets, so the index pairs them; hidden children keep
    // their geometry.
    for (qsizetype i = 0; i < widgets.size(); ++i)
        if (!frames[i].hidden)
            setFrame(widgets[i], frames[i].frame);
    return answer;
}

} // namespace

double packVerticallyWithGap(QWidget* view, double gap, double top, double bottom)
{
    double height = 0;
    packWidget(view,
               [&](QList<StackedFrame>& frames) { return packVerticallyWithGap(height, frames, gap, top, bottom); });
    setHeight(view, height);
    // Read back from the widget, since its minimum or maximum height may have changed the computed
    // value.
    return view->height();
}

double packVertically(QWidget* view)
{
    return packVerticallyWithGap(view, 0, 0, 0);
}

double packHorizontallyWithGap(QWidget* view, double gap, double left)
{
    double width = 0;
    const double x = packWidget(
        view, [&](QList<StackedFrame>& frames) { return packHorizontallyWithGap(width, frames, gap, left); });
    setWidth(view, width);
    return x;
}

double packHorizontally(QWidget* view)
{
    return packHorizontallyWithGap(view, 0, 0);
}
