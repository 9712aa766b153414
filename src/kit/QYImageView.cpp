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

QPixmap QYImageView::shownImage() const
{
    if (isInRow() && (m_backgroundStyle != Normal || m_dropTarget))
        return imageWithColor(m_image, palette().color(QPalette::HighlightedText));
    return m_image;
}

QSize QYImageView::sizeHint() const
{
    return m_image.isNull() ? QSize(16, 16) : m_image.deviceIndependentSize().toSize();
}

void QYImageView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    drawProportionalInRect(painter, shownImage(), QRectF(rect()), false);
}
