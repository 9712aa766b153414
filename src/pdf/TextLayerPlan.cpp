#include "pdf/TextLayerPlan.h"

#include <cmath>

namespace {

bool usable(double v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

TextLayerPlan TextLayerPlan::make(QSizeF foundSize, const std::vector<TextLayerItem>& items, QSizeF bounds, bool debug)
{
    TextLayerPlan plan;
    plan.debug = debug;
    if (!usable(foundSize.width()) || !usable(foundSize.height()) || !usable(bounds.width()) || !usable(bounds.height())
        || items.empty())
        return plan;

    const double scaleX = bounds.width() / foundSize.width();
    const double scaleY = bounds.height() / foundSize.height();
    // Debug tints alternate green and cyan and grow more opaque from word to word.
    bool green = true;
    double opacity = 0.1;
    const double step = 0.8 / static_cast<double>(items.size());

    for (const TextLayerItem& item : items) {
        if (!item.text || !item.x || !item.y || !item.w || !item.h)
            continue;
        if (item.text->trimmed().isEmpty())
            continue;
        // Flip y within the found space, then scale to the page's box.
        const QRectF rect(*item.x * scaleX, (foundSize.height() - *item.y - *item.h) * scaleY, *item.w * scaleX,
                          *item.h * scaleY);
        if (!usable(rect.width()) || !usable(rect.height()) || !std::isfinite(rect.x()) || !std::isfinite(rect.y()))
            continue;
        Word word{*item.text, rect, {}, 0};
        if (debug) {
            word.fill = QColor::fromRgbF(0, 1, green ? 0 : 1);
            word.fillOpacity = opacity;
            opacity += step;
            green = !green;
        }
        plan.words.push_back(std::move(word));
    }
    return plan;
}
