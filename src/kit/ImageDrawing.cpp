#include "kit/ImageDrawing.h"

#include "kit/YQColorImageCache.h"

#include <cmath>

namespace {

QRectF integral(const QRectF& r)
{
    const double left = std::floor(r.left()), top = std::floor(r.top());
    return QRectF(left, top, std::ceil(r.right()) - left, std::ceil(r.bottom()) - top);
}

// Pixmap coordinates of a rectangle in device-independent pixels.
QRectF pixelRect(const QPixmap& image, const QRectF& r)
{
    const double ratio = image.devicePixelRatio();
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
}

QPixmap emptyLike(const QPixmap& image)
{
    QPixmap result(image.size());
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    return result;
}

} // namespace

QRectF proportionalRect(const QRectF& target, QSizeF imageSize, bool scale)
{
    const float a = static_cast<float>(imageSize.width() / imageSize.height());
    const float b = static_cast<float>(target.width() / target.height());
    QSizeF fitted = b < a ? QSizeF(target.width(), target.width() / a) : QSizeF(target.height() * a, target.height());
    if (!scale) {
        const auto limit = [](double side, double own) { return std::isnan(side) ? own : std::min(side, own); };
        fitted = QSizeF(limit(fitted.width(), imageSize.width()), limit(fitted.height(), imageSize.height()));
    }
    const QRectF centred(target.x() + (target.width() - fitted.width()) * 0.5,
                         target.y() + (target.height() - fitted.height()) * 0.5, fitted.width(), fitted.height());
    return integral(centred);
}

void drawProportionalInRect(QPainter& painter, const QPixmap& image, const QRectF& target, bool scale,
                            QPainter::CompositionMode operation)
{
    if (image.isNull())
        return;
    const QRectF into = proportionalRect(target, image.deviceIndependentSize(), scale);
    painter.save();
    painter.setCompositionMode(operation);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(into, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.restore();
}

QList<StripPart> tiledParts(const QRectF& target, QSizeF imageSize, float offset)
{
    const double o = offset, x = target.x(), y = target.y(), w = target.width(), h = target.height();
    const double iw = imageSize.width(), ih = imageSize.height();
    QList<StripPart> parts;
    parts.append({QRectF(0, 0, o, ih), QRectF(x, y, o, h)});
    const double mid = iw - 2 * o;
    const double room = w - 2 * o;
    const int n = mid > 0 ? static_cast<int>(static_cast<float>(room) / static_cast<float>(mid)) : 0;
    double cur = x + o;
    for (int i = 0; i < n; ++i) {
        parts.append({QRectF(o, 0, mid, ih), QRectF(cur, y, mid, h)});
        cur += mid;
    }
    const double rest = room - std::max(n, 0) * mid;
    if (rest > 0)
        parts.append({QRectF(o, 0, rest, ih), QRectF(cur, y, rest, h)});
    parts.append({QRectF(iw - o, 0, o, ih), QRectF(x + w - o, y, o, h)});
    return parts;
}

void drawTiledInRect(QPainter& painter, const QPixmap& image, const QRectF& target, float offset)
{
    if (image.isNull())
        return;
    for (const auto& part : tiledParts(target, image.deviceIndependentSize(), offset))
        painter.drawPixmap(part.target, image, pixelRect(image, part.source));
}

QPixmap imageWithAlpha(const QPixmap& image, double alpha)
{
    QPixmap result = emptyLike(image);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(alpha);
    painter.drawPixmap(0, 0, image);
    return result;
}

QPixmap imageWithColor(const QPixmap& image, const QColor& color, const QString& name)
{
    QString tintKey;
    if (!name.isEmpty()) {
        const QSizeF size = image.deviceIndependentSize();
        tintKey = QStringLiteral("%1-{%2, %3}").arg(colorKey(color)).arg(size.width()).arg(size.height());
        const auto& byName = YQColorImageCache::sharedCache().cache();
        if (const auto it = byName.constFind(name); it != byName.constEnd())
            if (const auto hit = it->constFind(tintKey); hit != it->constEnd())
                return *hit;
    }
    QPixmap result = emptyLike(image);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
        painter.drawPixmap(0, 0, image);
    }
    if (!name.isEmpty())
        YQColorImageCache::sharedCache().cache()[name].insert(tintKey, result);
    return result;
}

QString colorKey(const QColor& color)
{
    const QColor rgb = color.toRgb();
    const auto part = [](float value) {
        return QStringLiteral("%1").arg(static_cast<long>(static_cast<double>(value) * 255.0), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + part(rgb.redF()) + part(rgb.greenF()) + part(rgb.blueF()) + part(rgb.alphaF());
}
