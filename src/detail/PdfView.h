#pragma once

#include "detail/FoundOverlays.h"

#include <QWidget>

#include <memory>

class DocumentSchema;
class PdfPageCache;
class QYFoundElement;

// The pages of the shown PDF one below the other, as wide as the view, with the found values of
// the first pages drawn over them. Painting only reads the cache; a page or its values that are
// not there yet are asked for and drawn when they arrive. The hovered value is found from the
// pointer's position on every move, so it cannot drift from what is under the pointer.
class PdfView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageGap = 8;

    explicit PdfView(PdfPageCache& cache, QWidget* parent = nullptr);

    // The record whose values decide the overlays' highlights; not owned.
    void setRecord(const DocumentSchema* record);
    void setTaxMode(bool taxMode);
    // Called when the cache's document changed.
    void documentChanged();

    // Points to pixels: the view's width over the widest page.
    double scale() const;
    QRectF pageRect(int page) const;
    // An overlay's frame in the view, grown as it is drawn.
    QRectF overlayRect(int page, const FoundOverlay& overlay) const;
    // The value under a point of the view, or nothing.
    std::shared_ptr<const QYFoundElement> elementAt(const QPointF& point) const;
    const QYFoundElement* hoveredElement() const { return m_hovered.get(); }
    // The page at a point of the view, or the nearest page; -1 without pages.
    int pageAt(const QPointF& point) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void valueClicked(std::shared_ptr<const QYFoundElement> element);
    void hoveredChanged(std::shared_ptr<const QYFoundElement> element);
    // A right click (or the menu key) at a point of the view.
    void contextMenuRequested(const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(std::shared_ptr<const QYFoundElement> element);
    double scaleFor(int width) const;
    double widestPage() const;

    PdfPageCache& m_cache;
    const DocumentSchema* m_record = nullptr;
    bool m_taxMode = false;
    bool m_pointerInside = false;
    std::shared_ptr<const QYFoundElement> m_hovered;
};
