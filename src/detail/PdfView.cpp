#include "detail/PdfView.h"

#include "detail/KindColors.h"
#include "detail/PdfPageCache.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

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

} // namespace

PdfView::PdfView(PdfPageCache& cache, QWidget* parent) : QWidget(parent), m_cache(cache)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_cache, &PdfPageCache::imageReady, this, [this] { update(); });
    connect(&m_cache, &PdfPageCache::overlaysReady, this, [this] { update(); });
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

void PdfView::documentChanged()
{
    setHovered(nullptr);
    clearSelection();
    m_words.clear();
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

double PdfView::scaleFor(int width) const
{
    const double widest = widestPage();
    return widest > 0 ? std::max(0.05, (width - 2.0 * kPageGap) / widest) : 1.0;
}

double PdfView::scale() const
{
    return scaleFor(width());
}

QRectF PdfView::pageRect(int page) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document || page < 0 || page >= document->pageCount())
        return {};
    const double s = scale();
    double y = kPageGap;
    for (int i = 0; i < page; ++i)
        y += document->page(i)->drawnSize().height() * s + kPageGap;
    const QSizeF size = document->page(page)->drawnSize() * s;
    return QRectF(QPointF((width() - size.width()) / 2, y), size);
}

QRectF PdfView::viewRect(int page, const QRectF& box) const
{
    const SmartPDFDocument::Ptr& document = m_cache.document();
    if (!document || page < 0 || page >= document->pageCount())
        return {};
    const SmartPDFPage::Ptr pdfPage = document->page(page);
    const QRectF inPage = turned(box, pdfPage->rotation(), pdfPage->bounds(PdfDisplayBox::mediaBox).size());
    const QRectF frame = pageRect(page);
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
        if (!pageRect(page).adjusted(-2, -2, 2, 2).contains(point))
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
    const double s = scaleFor(width);
    double height = kPageGap;
    for (int i = 0; i < document->pageCount(); ++i)
        height += document->page(i)->drawnSize().height() * s + kPageGap;
    return static_cast<int>(std::ceil(height));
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
    if (!document)
        return;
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
    // Undo and redo here undo page edits, before the window's own shortcuts take the keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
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
    QWidget::keyPressEvent(event);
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
