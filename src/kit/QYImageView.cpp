/*
 * Paints a pixmap scaled to the widget, tinted when the view sits in an emphasised or drop-target
 * row. The setters store state and ask for a repaint; paintEvent then gets the pixmap from
 * shownImage. Static helpers give rows that paint themselves the same result.
 */
#include "kit/QYImageView.h"

#include "kit/ImageDrawing.h"
#include "kit/ViewTree.h"

#include <QAbstractItemView>
#include <QPainter>

QYImageView::QYImageView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(false);
}

void QYImageView::setImage(const QPixmap& image)
{
    m_image = image;
    // The size hint comes from the image, so the layout has to ask again.
    updateGeometry();
    update();
}

void QYImageView::setBackgroundStyle(BackgroundStyle style)
{
    m_backgroundStyle = style;
    update();
}

void QYImageView::setDropTarget(bool target)
{
    m_dropTarget = target;
    update();
}

bool QYImageView::isInRow() const
{
    return parentWidget() && ancestorOrSelfWithClass<QAbstractItemView>(parentWidget());
}

QPixmap QYImageView::rowImage(const QPixmap& image, bool emphasized, const QColor& selectedInk, const QString& name)
{
    return emphasized ? imageWithColor(image, selectedInk, name) : image;
}

void QYImageView::drawInRow(QPainter& painter, const QPixmap& image, const QRectF& rect, bool emphasized,
                            const QColor& selectedInk, const QString& name)
{
    if (!image.isNull())
        drawProportionalInRect(painter, rowImage(image, emphasized, selectedInk, name), rect, false);
}

QPalette::ColorGroup QYImageView::rowColorGroup(QStyle::State state)
{
    // Disabled is tested first, so it wins even in an active window.
    if (!(state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

QPixmap QYImageView::shownImage() const
{
    if (!isInRow())
        return m_image;
    // Every style but Normal counts as emphasised, Raised and Lowered included.
    return rowImage(m_image, m_backgroundStyle != Normal || m_dropTarget, palette().color(QPalette::HighlightedText));
}

QSize QYImageView::sizeHint() const
{
    // Measured in logical pixels: a 64x64 image with a pixel ratio of 2 asks for 32x32.
    return m_image.isNull() ? QSize(16, 16) : m_image.deviceIndependentSize().toSize();
}

void QYImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    drawProportionalInRect(painter, shownImage(), QRectF(rect()), false);
}
