#include "detail/PdfView.h"

#include "detail/KindColors.h"
#include "detail/PdfPageCache.h"
#include "foundation/MainThread.h"
#include "foundation/SoftAssert.h"
#include "foundation/UserDefaults.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

// A box of the found-content space (the unrotated page, top-left origin) in the page as shown.
QRectF turned(const QRectF& box, int rotation, const QSizeF& unrotated)
{
    switch (rotation) {
    case 90: return QRectF(unrotated.height() - box.bottom(), box.left(), box.height(), box.width());
    case 180:
        return QRectF(unrotated.width() - box.right(), unrotated.height() - box.bottom(), box.width(), box.height());
    case 270: return QRectF(box.top(), unrotated.width() - box.right(), box.height(), box.width());
    default: return box;
    }
}

// The vertical scroll bar of the scroll area the view is shown in.
QScrollBar* verticalBarAround(QWidget* view)
{
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area->verticalScrollBar();
    return nullptr;
}

} // namespace

PdfView::PdfView(PdfPageCache& cache, QWidget* parent) : QWidget(parent), m_cache(cache)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus); // the keys page and zoom
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_cache, &PdfPageCache::imageReady, this, [this] { update(); });
    connect(&m_cache, &PdfPageCache::overlaysReady, this, [this] { update(); });
    // Read before m_didInit is set, so that reading does not write the values back.
    UserDefaults& defaults = UserDefaults::standard();
    const QVariant mode = defaults.value(kDisplayModeKey);
    setDisplayMode(mode.isValid() ? static_cast<int>(defaults.integerForKey(kDisplayModeKey)) : SinglePageContinuous);
    setAutoScales(defaults.value(kAutoScalesKey).isValid() ? defaults.boolForKey(kAutoScalesKey) : true);
    m_didInit = true;
}

void PdfView::setDisplayMode(int mode)
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    if (mode < SinglePage || mode > TwoUpContinuous)
        mode = SinglePageContinuous;
    if (mode != m_displayMode) {
        m_displayMode = mode;
        goToPage(m_currentPage);
        setHovered(nullptr);
        updateGeometry();
        update();
    }
    if (m_didInit) {
        UserDefaults::standard().setValue(kDisplayModeKey, m_displayMode);
        UserDefaults::standard().synchronize();
    }
}

void PdfView::setAutoScales(bool autoScales)
{
    SOFT_ASSERT(isMainThread(), QStringLiteral("Code running outside of main thread."));
    if (autoScales != m_autoScales) {
        m_autoScales = autoScales;
        setHovered(nullptr);
        updateGeometry();
        update();
    }
    // At a fixed scale the pages may be wider than the view, which then scrolls sideways.
    setMinimumWidth(
        m_autoScales ? 0 : static_cast<int>(std::ceil(widestPage() * m_zoom * columns() + (columns() + 1) * kPageGap)));
    if (m_didInit) {
        UserDefaults::standard().setValue(kAutoScalesKey, m_autoScales);
        UserDefaults::standard().synchronize();
    }
}

void PdfView::setZoom(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return;
    m_zoom = std::clamp(scale, kMinZoom, kMaxZoom);
    m_layout.valid = false;
    setAutoScales(false); // also sets the width the pages need at this scale
    setHovered(nullptr);
    updateGeometry();
    update();
}

void PdfView::goToPage(int page)
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    const int count = document ? document->pageCount() : 0;
    page = std::clamp(page, 0, std::max(0, count - 1));
    page -= page % columns();
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    setHovered(nullptr);
    updateGeometry();
    update();
}

int PdfView::columns() const
{
    return m_displayMode == TwoUp || m_displayMode == TwoUpContinuous ? 2 : 1;
}

std::pair<int, int> PdfView::shownPages() const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    const int count = document ? document->pageCount() : 0;
    if (count == 0)
        return {-1, -1};
    if (m_displayMode == SinglePageContinuous || m_displayMode == TwoUpContinuous)
        return {0, count - 1};
    const int first = std::min(m_currentPage, count - 1);
    return {first, std::min(first + columns(), count) - 1};
}

bool PdfView::isPageVisible(int page) const
{
    const auto [first, last] = shownPages();
    return page >= first && page <= last && first >= 0;
}

void PdfView::highlightSearch(const QString& text)
{
    m_searchHits.clear();
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (document && !text.isEmpty()) {
        for (int page = 0; page < std::min(document->pageCount(), kMaxSearchedPages); ++page) {
            const SmartPDFPage::Ptr pdfPage = document->page(page);
            const QString string = pdfPage->string().value_or(QString());
            for (qsizetype at = string.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = string.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                // One box per line, so that a hit across a line break does not mark the lines' gap.
                for (const PdfTextLine& line : pdfPage->textLines()) {
                    const qsizetype start = std::max(at, line.start);
                    const qsizetype end = std::min(at + text.size(), line.start + line.length);
                    if (end <= start)
                        continue;
                    if (const std::optional<QRectF> box = pdfPage->boundsOfRange(start, end - start))
                        m_searchHits.append({page, *box});
                }
            }
        }
    }
    update();
}

void PdfView::setRecord(const DocumentSchema* record)
{
    m_record = record;
    update();
}

void PdfView::setTaxMode(bool taxMode)
{
    if (taxMode == m_taxMode)
        return;
    m_taxMode = taxMode;
    update();
}

void PdfView::setPlaceholder(const QString& text)
{
    m_placeholder = text;
    update();
}

void PdfView::documentChanged()
{
    m_layout.valid = false; // its pages may have other sizes now
    setHovered(nullptr);
    clearSelection();
    m_words.clear();
    m_currentPage = 0;
    setAutoScales(m_autoScales);
    highlightSearch(m_searchText ? m_searchText() : QString());
    updateGeometry();
    update();
}

double PdfView::widestPage() const
{
    double widest = 0;
    if (const SmartPDFDocument::Ptr& document = m_cache.document())
        for (int i = 0; i < document->pageCount(); ++i)
            widest = std::max(widest, document->page(i)->drawnSize().width());
    return widest;
}

const PdfView::Layout& PdfView::layoutFor(int width) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    const auto [first, last] = shownPages();
    const int count = document ? document->pageCount() : 0;
    const int cols = columns();
    Layout& layout = m_layout;
    if (layout.valid && layout.document == document.get() && layout.pageCount == count && layout.width == width
        && layout.columns == cols && layout.first == first && layout.last == last && layout.autoScales == m_autoScales
        && layout.zoom == m_zoom)
        return layout;
    layout = Layout{true, document.get(), count, width, cols, first, last, m_autoScales, m_zoom, m_zoom, {}};
    if (!document)
        return layout;
    // Every page's frame at once: asked page by page, a long document took the square of its
    // length on every layout and paint.
    std::vector<QSizeF> sizes(static_cast<size_t>(count));
    double widest = 0;
    for (int i = 0; i < count; ++i) {
        sizes[static_cast<size_t>(i)] = document->page(i)->drawnSize();
        widest = std::max(widest, sizes[static_cast<size_t>(i)].width());
    }
    if (m_autoScales && widest > 0)
        layout.scale = std::max(0.05, (width - (cols + 1.0) * kPageGap) / (cols * widest));
    const double s = layout.scale;
    layout.frames.assign(static_cast<size_t>(count), QRectF());
    if (first < 0)
        return layout;
    double y = kPageGap;
    for (int rowStart = first; rowStart <= last; rowStart += cols) {
        const int rowEnd = std::min(rowStart + cols, count);
        double rowHeight = 0;
        double rowWidth = -kPageGap;
        for (int i = rowStart; i < rowEnd; ++i) {
            rowHeight = std::max(rowHeight, sizes[static_cast<size_t>(i)].height() * s);
            rowWidth += sizes[static_cast<size_t>(i)].width() * s + kPageGap;
        }
        double x = (width - rowWidth) / 2;
        for (int i = rowStart; i < rowEnd; ++i) {
            layout.frames[static_cast<size_t>(i)] = QRectF(QPointF(x, y), sizes[static_cast<size_t>(i)] * s);
            x += sizes[static_cast<size_t>(i)].width() * s + kPageGap;
        }
        y += rowHeight + kPageGap;
    }
    return layout;
}

double PdfView::scaleFor(int width) const
{
    return layoutFor(width).scale;
}

double PdfView::scale() const
{
    return scaleFor(width());
}

QRectF PdfView::pageRect(int page) const
{
    return pageRectFor(page, width());
}

QRectF PdfView::pageRectFor(int page, int width) const
{
    const Layout& layout = layoutFor(width);
    if (page < 0 || page >= static_cast<int>(layout.frames.size()) || !isPageVisible(page))
        return {};
    return layout.frames[static_cast<size_t>(page)];
}

QRectF PdfView::viewRect(int page, const QRectF& box) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document || page < 0 || page >= document->pageCount())
        return {};
    const SmartPDFPage::Ptr pdfPage = document->page(page);
    const QRectF inPage = turned(box, pdfPage->rotation(), pdfPage->bounds(PdfDisplayBox::mediaBox).size());
    const QRectF frame = pageRect(page);
    if (frame.isNull())
        return {};
    const double s = scale();
    return QRectF(frame.left() + inPage.left() * s, frame.top() + inPage.top() * s, inPage.width() * s,
                  inPage.height() * s);
}

QRectF PdfView::overlayRect(int page, const FoundOverlay& overlay) const
{
    const QRectF frame = viewRect(page, overlay.box);
    return frame.isNull() ? frame : FoundOverlays::grownFrame(frame);
}

const QList<PdfView::Word>& PdfView::wordsOf(int page)
{
    static const QList<Word> none;
    const SmartPDFDocument::Ptr& document = m_cache.document();
    const SmartPDFPage::Ptr pdfPage = document ? document->page(page) : nullptr;
    if (!pdfPage)
        return none;
    auto found = m_words.find(pdfPage.get());
    if (found == m_words.end()) {
        // Read once per page object, when a selection first needs it.
        QList<Word> words;
        const SmartFoundPage extracted = pdfPage->extractFoundWords();
        for (const SmartFoundItem& item : extracted.items.value_or(QList<SmartFoundItem>())) {
            const std::optional<QRectF> box = item.box ? item.box->cgRect() : std::nullopt;
            if (box && item.text && !item.text->trimmed().isEmpty())
                words.append({*item.text, *box});
        }
        found = m_words.insert(pdfPage.get(), {pdfPage, words});
    }
    return found->second;
}

void PdfView::selectRect(int page, const QRectF& band)
{
    m_selectionPage = page;
    m_selectedBoxes.clear();
    QStringList texts;
    for (const Word& word : wordsOf(page)) {
        const QRectF shown = viewRect(page, word.box);
        if (shown.intersects(band)) {
            m_selectedBoxes.append(shown);
            texts.append(word.text);
        }
    }
    m_selectedText = texts.join(u' ');
    update();
}

void PdfView::clearSelection()
{
    m_selectionPage = -1;
    m_selectedBoxes.clear();
    m_selectedText.clear();
    update();
}

std::shared_ptr<const QYFoundElement> PdfView::elementAt(const QPointF& point) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document)
        return nullptr;
    for (int page = 0; page < std::min(document->pageCount(), PdfPageCache::kFoundPageCount); ++page) {
        const QRectF frame = pageRect(page);
        if (frame.isNull() || !frame.adjusted(-2, -2, 2, 2).contains(point))
            continue;
        const std::optional<QList<FoundOverlay>> overlays = m_cache.overlays(page);
        if (!overlays)
            return nullptr;
        for (const FoundOverlay& overlay : *overlays)
            if (overlayRect(page, overlay).contains(point))
                return overlay.element;
    }
    return nullptr;
}

int PdfView::pageAt(const QPointF& point) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document || document->pageCount() == 0)
        return -1;
    int nearest = 0;
    double distance = std::numeric_limits<double>::max();
    for (int page = 0; page < document->pageCount(); ++page) {
        const QRectF frame = pageRect(page);
        if (frame.isNull())
            continue;
        if (frame.contains(point))
            return page;
        const double d = std::min(std::abs(point.y() - frame.top()), std::abs(point.y() - frame.bottom()));
        if (d < distance) {
            distance = d;
            nearest = page;
        }
    }
    return nearest;
}

int PdfView::heightForWidth(int width) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document)
        return 0;
    double height = 0;
    for (const QRectF& frame : layoutFor(width).frames)
        height = std::max(height, frame.bottom());
    return static_cast<int>(std::ceil(height + kPageGap));
}

QSize PdfView::sizeHint() const
{
    return QSize(600, heightForWidth(600));
}

void PdfView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document) {
        if (!m_placeholder.isEmpty()) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
        }
        return;
    }
    const double pixelScale = scale() * devicePixelRatioF();
    for (int page = 0; page < document->pageCount(); ++page) {
        const QRectF frame = pageRect(page);
        if (!frame.intersects(event->rect()))
            continue;
        const QImage image = m_cache.image(page, pixelScale);
        if (image.isNull())
            painter.fillRect(frame, Qt::white);
        else
            painter.drawImage(frame, image);
        if (!m_searchHits.isEmpty()) {
            // Multiplied, so that the text under the colour stays readable.
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            for (const SearchHit& hit : std::as_const(m_searchHits))
                if (hit.page == page)
                    painter.fillRect(viewRect(page, hit.box), kSearchColor);
            painter.restore();
        }
        if (page >= PdfPageCache::kFoundPageCount || !m_record)
            continue;
        const std::optional<QList<FoundOverlay>> overlays = m_cache.overlays(page);
        if (!overlays)
            continue;
        painter.setRenderHint(QPainter::Antialiasing);
        for (const FoundOverlay& overlay : *overlays) {
            const OverlayStyle style = FoundOverlays::style(overlay, *m_record, m_taxMode);
            const bool hovered = overlay.element == m_hovered;
            QPainterPath path;
            path.addRoundedRect(overlayRect(page, overlay), 3, 3);
            painter.fillPath(path, hovered ? KindColors::withAlpha(style.color, KindColors::kHoverAlpha)
                                           : style.fill(m_pointerInside));
            if (style.highlighted)
                painter.strokePath(path, QPen(style.border(), 1));
        }
    }
    QColor selection = palette().color(QPalette::Highlight);
    selection.setAlphaF(0.35);
    for (const QRectF& box : std::as_const(m_selectedBoxes))
        painter.fillRect(box, selection);
}

void PdfView::mouseMoveEvent(QMouseEvent* event)
{
    m_pointerInside = true;
    if (m_dragStart && event->buttons().testFlag(Qt::LeftButton)) {
        selectRect(m_selectionPage, QRectF(*m_dragStart, event->position()).normalized());
        return;
    }
    setHovered(elementAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStart.reset();
    QWidget::mouseReleaseEvent(event);
}

void PdfView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (std::shared_ptr<const QYFoundElement> element = elementAt(event->position())) {
            emit valueClicked(std::move(element));
            event->accept();
            return;
        }
        // Beside every value a drag selects text on the page where it starts.
        clearSelection();
        m_dragStart = event->position();
        m_selectionPage = pageAt(event->position());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PdfView::leaveEvent(QEvent* event)
{
    m_pointerInside = false;
    setHovered(nullptr);
    update();
    QWidget::leaveEvent(event);
}

void PdfView::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->pos());
    event->accept();
}

bool PdfView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            setZoom(scale() * (1.0 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            fitWidth();
            return true;
        }
    }
    // Undo and redo here undo page edits, before the window's own shortcuts take the keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        if ((undo || key->matches(QKeySequence::Redo)) && (!m_ownSteps || m_ownSteps(undo))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PdfView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        emit undoRequested();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        emit redoRequested();
        return;
    }
    if (event->matches(QKeySequence::ZoomIn)
        || (event->modifiers().testFlag(Qt::ControlModifier)
            && (event->key() == Qt::Key_Equal || event->key() == Qt::Key_Plus))) {
        zoomIn();
        return;
    }
    if (event->matches(QKeySequence::ZoomOut)) {
        zoomOut();
        return;
    }
    if (event->modifiers().testFlag(Qt::ControlModifier) && event->key() == Qt::Key_0) {
        fitWidth();
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const SmartPDFDocument::Ptr& document = m_cache.document();
    const int count = document ? document->pageCount() : 0;
    // The modes that are not continuous turn pages; the others scroll by a screen.
    if (m_displayMode == SinglePage || m_displayMode == TwoUp) {
        switch (event->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_Right:
        case Qt::Key_Down: goToPage(m_currentPage + columns()); return;
        case Qt::Key_Space: goToPage(m_currentPage + (shift ? -columns() : columns())); return;
        case Qt::Key_PageUp:
        case Qt::Key_Left:
        case Qt::Key_Up: goToPage(m_currentPage - columns()); return;
        case Qt::Key_Home: goToPage(0); return;
        case Qt::Key_End: goToPage(count - 1); return;
        default: break;
        }
    } else {
        bool done = false;
        switch (event->key()) {
        case Qt::Key_PageDown: done = scrollBy(1); break;
        case Qt::Key_Space: done = scrollBy(shift ? -1 : 1); break;
        case Qt::Key_PageUp: done = scrollBy(-1); break;
        case Qt::Key_Home: done = scrollToEnd(false); break;
        case Qt::Key_End: done = scrollToEnd(true); break;
        default: break;
        }
        if (done)
            return;
    }
    QWidget::keyPressEvent(event);
}

void PdfView::wheelEvent(QWheelEvent* event)
{
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore(); // the scroll area around scrolls
        return;
    }
    const int delta = event->angleDelta().y();
    if (delta != 0)
        setZoom(scale() * std::pow(kZoomStep, delta / 120.0));
    event->accept();
}

bool PdfView::scrollBy(int pages)
{
    QScrollBar* bar = verticalBarAround(this);
    if (!bar)
        return false;
    bar->setValue(bar->value() + pages * bar->pageStep());
    return true;
}

bool PdfView::scrollToEnd(bool bottom)
{
    QScrollBar* bar = verticalBarAround(this);
    if (!bar)
        return false;
    bar->setValue(bottom ? bar->maximum() : bar->minimum());
    return true;
}

void PdfView::resizeEvent(QResizeEvent* event)
{
    setHovered(nullptr);
    QWidget::resizeEvent(event);
}

void PdfView::setHovered(std::shared_ptr<const QYFoundElement> element)
{
    if (element == m_hovered)
        return;
    m_hovered = std::move(element);
    setCursor(m_hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
    emit hoveredChanged(m_hovered);
}
