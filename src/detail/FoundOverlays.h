#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class DocumentSchema;
class QYFoundElement;

// One found value of a page as the page view draws it: its kind, its box in page points and the
// element a click assigns.
struct FoundOverlay
{
    enum class Kind { Amount, Day, Iban, Identifier };
    Kind kind = Kind::Amount;
    QRectF box;
    std::shared_ptr<const QYFoundElement> element;
};

// How an overlay looks for the shown document at this moment; recomputed cheaply, unlike the
// overlays themselves, which come from the feature script once per page.
struct OverlayStyle
{
    QColor color;
    bool highlighted = false;
    QString toolTip;
    QColor border() const; // only when highlighted
    QColor fill(bool pointerInView) const;
};

class FoundOverlays
{
public:
    // The overlays of one page from the feature script's answer ({"success": true, "info":
    // {"found": [...]}}); entries without a usable type, box or value are left out.
    static QList<FoundOverlay> fromAnswer(const std::optional<QVariantMap>& answer, qint64 page);

    // The known tax amounts are the document's tax and those of its tax details.
    static OverlayStyle style(const FoundOverlay& overlay, const DocumentSchema& document, bool taxMode);

    // Overlays are drawn 2 points wider on each side and 1 point taller at top and bottom.
    static QRectF grownFrame(const QRectF& frame);
};
