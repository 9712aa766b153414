#include "print/YQPrintDocumentView.h"

#include "print/YQPrintDocument.h"
#include "print/YQPrintDocumentDelegate.h"
#include "print/YQPrintDocumentSection.h"
#include "print/YQPrintPagePainter.h"
#include "print/YQPrintPageView.h"

#include "foundation/Executor.h"
#include "foundation/MainThread.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

YQPrintDocumentView::YQPrintDocumentView(std::shared_ptr<YQPrintDocument> document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    const YQPrintMargins& m = document->documentMargins;
    m_contentSize = QSizeF(m.left + m.right, m.top + m.bottom);
    resize(sizeHint());
}

YQPrintDocumentView::~YQPrintDocumentView() = default;

void YQPrintDocumentView::render()
{
    const std::shared_ptr<YQPrintDocument> document = m_document.lock();
    if (!document)
        return;
    m_completed = false;
    document->setCompleted(false);
    emit document->hasPagesChanged();
    for (const auto& section : document->sections())
        m_pageWidth = std::max(m_pageWidth, section->pageSize.width());
    QPointer<YQPrintDocumentView> view(this);
    Executor::rendering().start([view, held = document, sections = document->sections()]() mutable {
        layOut(view, held, sections);
        // The layout's hold on the document ends on the main thread, where the document lives.
        if (held)
            zqRunOnMainSync([&] { held.reset(); });
    });
}

void YQPrintDocumentView::layOut(const QPointer<YQPrintDocumentView>& view, std::shared_ptr<YQPrintDocument>& held,
                                 const QList<std::shared_ptr<YQPrintDocumentSection>>& sections)
{
    YQPrintDocument* const document = held.get();
    int counter = 0;
    for (const auto& section : sections) {
        qsizetype next = 0;
        while (next < section->values.size()) {
            if (document->isCancelled())
                return;
            auto page =
                std::make_shared<YQPrintPageView>(*document, *section, counter, QRectF(QPointF(), section->pageSize));
            const qsizetype after = page->addValues(section->values, next);
            bool shown = true;
            zqRunOnMainSync([&] {
                if (!view || view->m_document.lock().get() != document) {
                    shown = false;
                    return;
                }
                view->addPage(page);
                section->pages << page;
                section->didAddPageView(*document, *page);
                if (counter < 5 || counter % 25 == 0)
                    view->refreshFrame();
                emit view->pageAdded(int(view->m_pages.size()));
            });
            if (!shown)
                return;
            ++counter;
            // A page that took nothing would come again forever; the page's own rules prevent
            // it, this is the guard.
            next = std::max(after, next + 1);
        }
        // The delegate lives on the main thread and may be gone with the view.
        bool shown = true;
        zqRunOnMainSync([&] {
            shown = view && view->m_document.lock().get() == document;
            if (!shown)
                return;
            if (YQPrintDocumentDelegate* delegate = document->delegate())
                delegate->printDocumentDidAddSection(*document, *section);
        });
        if (!shown)
            return;
    }
    zqRunOnMainSync([&] {
        if (!view || view->m_document.lock().get() != document)
            return;
        view->m_completed = true;
        view->refreshFrame();
        document->setCompleted(true);
        if (YQPrintDocumentDelegate* delegate = document->delegate())
            delegate->printDocumentDidFinishRenderingPages(*document, view->m_pages);
        for (const auto& section : sections)
            section->didFinishRenderingPages(*document, view->m_pages);
        emit view->completed();
        // Let go before the main loop goes on: whoever waited for the end may drop the document now.
        held.reset();
    });
}

void YQPrintDocumentView::addPage(const std::shared_ptr<YQPrintPageView>& page)
{
    const std::shared_ptr<YQPrintDocument> document = m_document.lock();
    const YQPrintMargins m = document ? document->documentMargins : YQPrintMargins::margins(20);
    const QSizeF size = page->section().pageSize;
    const double y = m_pages.isEmpty() ? m.top : m_pages.back()->frame().bottom() + m.top;
    const double x = std::floor(m.left + (m_pageWidth - size.width()) * 0.5);
    page->setFrame(QRectF(QPointF(x, y), size));
    m_pages << page;
    if (document)
        emit document->hasPagesChanged();
    update();
}

void YQPrintDocumentView::refreshFrame()
{
    const std::shared_ptr<YQPrintDocument> document = m_document.lock();
    const YQPrintMargins m = document ? document->documentMargins : YQPrintMargins::margins(20);
    const double bottom = m_pages.isEmpty() ? 0 : m_pages.back()->frame().bottom();
    m_contentSize = QSizeF(m_pageWidth + m.left + m.right, bottom + m.bottom);
    resize(sizeHint());
    updateGeometry();
}

void YQPrintDocumentView::setZoom(double zoom)
{
    m_zoom = std::max(0.05, zoom);
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize YQPrintDocumentView::sizeHint() const
{
    return QSize(int(std::ceil(m_contentSize.width() * m_zoom)), int(std::ceil(m_contentSize.height() * m_zoom)));
}

void YQPrintDocumentView::paintEvent(QPaintEvent* event)
{
    if (m_pages.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(m_zoom, m_zoom);
    const QRectF visible = QRectF(event->rect()).adjusted(-4, -4, 4, 4);
    const QRectF shown(visible.topLeft() / m_zoom, visible.size() / m_zoom);
    bool seen = false;
    for (const auto& page : m_pages) {
        const QRectF frame = page->frame();
        if (!frame.adjusted(-3, -3, 3, 4).intersects(shown)) {
            if (seen)
                break; // the pages below are not visible either
            continue;
        }
        seen = true;
        // The shadow: black at half alpha, a point below the page, softened over three points.
        for (int i = 3; i >= 1; --i)
            painter.fillRect(frame.translated(0, 1).adjusted(-i, -i, i, i), QColor(0, 0, 0, 40 / i));
        painter.save();
        painter.translate(frame.topLeft());
        painter.setClipRect(QRectF(QPointF(0, 0), frame.size()));
        YQPrintPagePainter::draw(painter, *page);
        painter.restore();
    }
}

void YQPrintDocumentView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
