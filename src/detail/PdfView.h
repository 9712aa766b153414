#pragma once

#include "detail/FoundOverlays.h"

#include <QColor>
#include <QWidget>

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DocumentSchema;
class PdfPageCache;
class SmartPDFDocument;
class QYFoundElement;
class SmartPDFPage;

// The pages of the shown PDF one below the other, as wide as the view, with the found values of
// the first pages drawn over them. Painting only reads the cache; a page or its values that are
// not there yet are asked for and drawn when they arrive. The hovered value is found from the
// pointer's position on every move, so it cannot drift from what is under the pointer.
class PdfView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPageGap = 8;
    // How pages are laid out: one or two side by side, all of them below each other (continuous)
    // or only the current one or two.
    enum DisplayMode : int { SinglePage = 0, SinglePageContinuous = 1, TwoUp = 2, TwoUpContinuous = 3 };
    static inline const QString kDisplayModeKey = QStringLiteral("QYPDFDisplayMode");
    static inline const QString kAutoScalesKey = QStringLiteral("QYPDFAutoScales");
    // The colour of the library's search text on the pages.
    static inline const QColor kSearchColor = QColor::fromRgbF(1.0f, 0.896f, 0.0f, 1.0f);

    // Takes its display mode and scaling from the user's settings.
    explicit PdfView(PdfPageCache& cache, QWidget* parent = nullptr);

    int displayMode() const { return m_displayMode; }
    bool autoScales() const { return m_autoScales; }
    // Both keep the user's choice in the settings.
    void setDisplayMode(int mode);
    void setAutoScales(bool autoScales);
    // Zooming: a fixed scale (points to pixels) ends the fitting to the width; fitWidth() brings it
    // back. Ctrl with the wheel, Ctrl+plus and Ctrl+minus, and a pinch zoom too.
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kZoomStep = 1.25;
    void setZoom(double scale);
    void zoomIn() { setZoom(scale() * kZoomStep); }
    void zoomOut() { setZoom(scale() / kZoomStep); }
    void fitWidth() { setAutoScales(true); }
    // The first page shown in a mode that is not continuous.
    int currentPage() const { return m_currentPage; }
    void goToPage(int page);
    // In a continuous mode every page; otherwise the pages on screen.
    bool isPageVisible(int page) const;

    // Whether the pages have edits of their own to undo (true) or redo (false): only then does the
    // view take the undo keys, which otherwise go to the window's Edit menu.
    void setOwnStepsSource(std::function<bool(bool undo)> source) { m_ownSteps = std::move(source); }
    // Where the text searched for in the library comes from; asked when a document is shown.
    void setSearchTextSource(std::function<QString()> source) { m_searchText = std::move(source); }
    // Marks every place of the search text (ignoring case) on the pages; an empty text or one
    // found nowhere marks nothing.
    void highlightSearch(const QString& text);
    struct SearchHit
    {
        int page = 0;
        QRectF box; // found-content space
    };
    const QList<SearchHit>& searchHits() const { return m_searchHits; }

    // The record whose values decide the overlays' highlights; not owned.
    void setRecord(const DocumentSchema* record);
    void setTaxMode(bool taxMode);
    // Called when the cache's document changed.
    void documentChanged();
    // Shown while there is no document, such as while one is being read; empty shows nothing.
    void setPlaceholder(const QString& text);
    const QString& placeholder() const { return m_placeholder; }
    // The search text is marked on at most these pages: reading every page of a long document
    // for it would hold the window.
    static constexpr int kMaxSearchedPages = 100;

    // Points to pixels: the view's width over the widest page.
    double scale() const;
    QRectF pageRect(int page) const;
    // A box of the found-content space of a page (the unrotated page, top-left origin) in the view.
    QRectF viewRect(int page, const QRectF& box) const;
    // An overlay's frame in the view, grown as it is drawn.
    QRectF overlayRect(int page, const FoundOverlay& overlay) const;
    // The value under a point of the view, or nothing.
    std::shared_ptr<const QYFoundElement> elementAt(const QPointF& point) const;
    const QYFoundElement* hoveredElement() const { return m_hovered.get(); }
    // The page at a point of the view, or the nearest page; -1 without pages.
    int pageAt(const QPointF& point) const;

    // The text selected by dragging over a page: its words in the dragged rectangle, in reading
    // order, separated by blanks; empty without a selection.
    QString selectedText() const { return m_selectedText; }
    void selectRect(int page, const QRectF& viewRect);
    void clearSelection();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void valueClicked(std::shared_ptr<const QYFoundElement> element);
    void hoveredChanged(std::shared_ptr<const QYFoundElement> element);
    // A right click (or the menu key) at a point of the view.
    void contextMenuRequested(const QPoint& point);
    // The undo and redo keys while the view has the focus (page edits are the view's own steps).
    void undoRequested();
    void redoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Pages the scroll area around the view (continuous modes): by `pages` screens, or to an end.
    bool scrollBy(int pages);
    bool scrollToEnd(bool bottom);
    void setHovered(std::shared_ptr<const QYFoundElement> element);
    double scaleFor(int width) const;
    double widestPage() const;
    int columns() const;
    std::pair<int, int> shownPages() const; // first and last, -1 without pages
    QRectF pageRectFor(int page, int width) const;

    // The frames of the pages at a width of the view, kept until what they depend on changes.
    struct Layout
    {
        bool valid = false;
        const SmartPDFDocument* document = nullptr;
        int pageCount = 0;
        int width = -1;
        int columns = 0;
        int first = -1;
        int last = -1;
        bool autoScales = true;
        double zoom = 1.0;
        double scale = 1.0;
        std::vector<QRectF> frames; // per page; empty for pages not shown
    };
    const Layout& layoutFor(int width) const;
    mutable Layout m_layout;

    struct Word
    {
        QString text;
        QRectF box; // found-content space
    };
    const QList<Word>& wordsOf(int page);

    PdfPageCache& m_cache;
    QHash<const SmartPDFPage*, std::pair<std::shared_ptr<SmartPDFPage>, QList<Word>>> m_words;
    int m_selectionPage = -1;
    std::optional<QPointF> m_dragStart;
    QList<QRectF> m_selectedBoxes; // view coordinates
    QString m_selectedText;
    const DocumentSchema* m_record = nullptr;
    bool m_taxMode = false;
    bool m_pointerInside = false;
    std::shared_ptr<const QYFoundElement> m_hovered;
    int m_displayMode = SinglePageContinuous;
    bool m_autoScales = true;
    double m_zoom = 1.0;    // the scale while the pages are not fitted to the width
    bool m_didInit = false; // the settings are written only after they were read
    int m_currentPage = 0;
    std::function<QString()> m_searchText;
    std::function<bool(bool undo)> m_ownSteps;
    QList<SearchHit> m_searchHits;
    QString m_placeholder;
};
