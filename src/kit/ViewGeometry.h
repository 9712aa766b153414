#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QWidget;

// Frame arithmetic with fixed rounding: positions are rounded to the nearest whole number (halves
// away from zero), sizes go up to the next whole number. Every operation exists on a frame
// (QRectF, exact) and on a widget (its geometry in the parent's coordinates, which holds whole
// pixels). Qt coordinates run from the top, so every widget stacks as a flipped view does.

// Autoresizing of a widget inside the kit's hosts, kept as a property of the widget.
enum AutoresizingMask : int {
    AutoresizeNone = 0,
    AutoresizeMinXMargin = 1,
    AutoresizeWidthSizable = 2,
    AutoresizeMaxXMargin = 4,
    AutoresizeMinYMargin = 8,
    AutoresizeHeightSizable = 16,
    AutoresizeMaxYMargin = 32,
};
int autoresizingMask(const QWidget* view);
void setAutoresizingMask(QWidget* view, int mask);
// Puts `view` into `host` with the host's bounds as its frame, sizing with the host (through a
// layout without margins, so that it follows the host whether or not it is shown).
void fillWithView(QWidget* host, QWidget* view);

double roundHalfAway(double value);

QRectF frameOf(const QWidget* view);
void setFrame(QWidget* view, const QRectF& frame);

double right(const QRectF& frame);
QPointF center(const QRectF& frame);

void setX(QRectF& frame, double value);
void setLeft(QRectF& frame, double value);
void setY(QRectF& frame, double value);
void setRight(QRectF& frame, double value);
void setWidth(QRectF& frame, double value);
void setHeight(QRectF& frame, double value);
void setSize(QRectF& frame, QSizeF size);
void setOrigin(QRectF& frame, QPointF origin);
void setCenter(QRectF& frame, QPointF center);
void setCenterX(QRectF& frame, double value);
void setCenterY(QRectF& frame, double value);
void normalizeFrame(QRectF& frame);
// Shrinks proportionally into `maximum`; never enlarges.
void setSizeWithAspectFit(QRectF& frame, QSizeF maximum);
void fitInSize(QRectF& frame, QSizeF size);

void setX(QWidget* view, double value);
void setLeft(QWidget* view, double value);
void setY(QWidget* view, double value);
void setRight(QWidget* view, double value);
void setWidth(QWidget* view, double value);
void setHeight(QWidget* view, double value);
void setSize(QWidget* view, QSizeF size);
void setOrigin(QWidget* view, QPointF origin);
void setCenter(QWidget* view, QPointF center);
void setCenterX(QWidget* view, double value);
void setCenterY(QWidget* view, double value);
QWidget* normalizeFrame(QWidget* view);
void setSizeWithAspectFit(QWidget* view, QSizeF maximum);
void fitInSize(QWidget* view, QSizeF size);
// Both dimensions size with the host (true), or none (false).
QWidget* setStretch(QWidget* view, bool stretch);

// Fits the view to its size hint, keeping the edges the autoresizing mask anchors: without a
// flexible right margin the right edge stays; without a flexible top margin the top edge stays
// (with one, the bottom edge).
void sizeToFitRespectingAutoresizingMask(QWidget* view);
// The frame after fitting from `old` to a fitted size, by the same rule.
QRectF fittedFrameRespectingMask(const QRectF& old, QSizeF fitted, int mask);

// One child of a stack: its frame, and whether it is hidden (then it keeps its frame).
struct StackedFrame
{
    QRectF frame;
    bool hidden = false;
};
// Stacks the visible children from the top: `bottom` before the first, `gap` between them, `top`
// after the last (the words of a non-flipped view). `height` becomes the stack's height; answers it.
double packVerticallyWithGap(double& height, QList<StackedFrame>& children, double gap, double top, double bottom);
// Lines the visible children up from `left`; `width` becomes the row's width; answers the x after
// the last child.
double packHorizontallyWithGap(double& width, QList<StackedFrame>& children, double gap, double left);

double packVerticallyWithGap(QWidget* view, double gap, double top, double bottom = 0);
double packVertically(QWidget* view);
double packHorizontallyWithGap(QWidget* view, double gap, double left);
double packHorizontally(QWidget* view);
