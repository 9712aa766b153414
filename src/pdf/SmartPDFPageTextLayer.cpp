#include "pdf/SmartPDFPage.h"

#include "pdf/TextLayerPlan.h"
#include "pdf/TextLayerWriter.h"

#include "foundation/MuraLogger.h"
#include "foundation/UserDefaults.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

// The invisible text layer of the page's found content: written over the page as our own
// content when a document is written, and drawn visibly in debug mode when the page is drawn.

namespace {

std::vector<TextLayerItem> layerItems(const SmartFoundPage& found)
{
    std::vector<TextLayerItem> items;
    if (!found.items)
        return items;
    items.reserve(static_cast<size_t>(found.items->size()));
    for (const SmartFoundItem& item : *found.items) {
        TextLayerItem layerItem;
        layerItem.text = item.text;
        if (item.box) {
            layerItem.x = item.box->x;
            layerItem.y = item.box->y;
            layerItem.w = item.box->w;
            layerItem.h = item.box->h;
        }
        items.push_back(std::move(layerItem));
    }
    return items;
}

// Nothing to draw without found content, its size or its items.
std::optional<TextLayerPlan> planFor(const std::optional<SmartFoundPage>& found, QSizeF bounds, bool debug)
{
    if (!found || !found->items)
        return std::nullopt;
    const std::optional<QSizeF> size = found->size ? found->size->cgSize() : std::nullopt;
    if (!size)
        return std::nullopt;
    MuraLogger::verbose(QStringLiteral("Draws %1 found items. debug = %2")
                            .arg(found->items->size())
                            .arg(debug ? QStringLiteral("true") : QStringLiteral("false")));
    return TextLayerPlan::make(*size, layerItems(*found), bounds, debug);
}

} // namespace

void SmartPDFPage::drawInvisibleText(QPainter& painter, const QRectF& bounds) const
{
    // Invisible words draw nothing on a painter; only the debug layer is seen.
    if (!debug)
        return;
    const std::optional<TextLayerPlan> plan = planFor(foundPage, bounds.size(), true);
    if (!plan)
        return;
    for (const TextLayerPlan::Word& word : plan->words) {
        // The plan's boxes stand on an upward y axis from the box's lower-left corner.
        const QRectF r(bounds.x() + word.rect.x(), bounds.y() + bounds.height() - word.rect.bottom(), word.rect.width(),
                       word.rect.height());
        painter.save();
        QColor fill = word.fill;
        fill.setAlphaF(static_cast<float>(word.fillOpacity));
        painter.fillRect(r, fill);
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(r.height());
        const QFontMetricsF metrics(font);
        const double measured = metrics.horizontalAdvance(word.text);
        if (measured > 0) {
            painter.setFont(font);
            painter.setPen(QColor::fromRgbF(1, 0, 0, 0.5));
            painter.translate(r.x(), r.y() + metrics.ascent());
            painter.scale(r.width() / measured, 1);
            painter.drawText(QPointF(0, 0), word.text);
        }
        painter.restore();
    }
}

void SmartPDFPage::writeInvisibleText(QPDF& target, QPDFPageObjectHelper& page) const
{
    const bool visible = debug || UserDefaults::standard().boolForKey(QStringLiteral("debug"));
    const QRectF box = TextLayerWriter::mediaBox(page);
    const std::optional<TextLayerPlan> plan = planFor(foundPage, box.size(), visible);
    if (!plan || plan->words.empty())
        return;
    TextLayerWriter(target).layOver(page, *plan, textRotation);
}
