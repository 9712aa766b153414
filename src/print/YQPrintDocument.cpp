#include "print/YQPrintDocument.h"

#include "print/YQPrintDocumentBusyWindowController.h"
#include "print/YQPrintDocumentDelegate.h"
#include "print/YQPrintDocumentSection.h"
#include "print/YQPrintDocumentView.h"
#include "print/YQPrintPagePainter.h"
#include "print/YQPrintPageView.h"
#include "print/YQPrintText.h"

#include "foundation/AtomicFile.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/OperationQueue.h"

#include <QBuffer>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>

namespace {

// The sheet of a page: its paper upright, turned when the page is wider than high.
QPageLayout pageLayout(const QSizeF& size)
{
    const bool landscape = size.width() > size.height();
    const QSizeF upright = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

std::shared_ptr<YQPrintDocument> YQPrintDocument::create(YQPrintDocumentDelegate* delegate)
{
    return std::shared_ptr<YQPrintDocument>(new YQPrintDocument(delegate), [](YQPrintDocument* document) {
        // The layout may let go of the document last, on its thread: the object ends on the main one.
        if (isMainThread())
            delete document;
        else
            zqRunOnMainAsync([document] { delete document; });
    });
}

YQPrintDocument::YQPrintDocument(YQPrintDocumentDelegate* delegate)
    : m_delegate(delegate),
      m_font(YQPrintText::pageFont(QStringLiteral("Helvetica"), 8)),
      m_queue(std::make_unique<OperationQueue>(QStringLiteral("print document"), 1, Executor::rendering())),
      m_printPanel(&YQPrintDocument::runPrintDialog)
{
    backgroundColor = QPalette().color(QPalette::Dark);
    m_queue->setSuspended(true);
}

YQPrintDocument::~YQPrintDocument()
{
    m_buildCancelled = true;
    m_busy.reset();
    if (m_view && !m_view->parent())
        delete m_view.data();
    // Queued work that has not started is dropped; running work ends before the queue goes.
    m_queue->cancelAllOperations();
    m_queue.reset();
}

void YQPrintDocument::setFont(const QFont& font)
{
    m_font = YQPrintText::pageFont(font);
}

void YQPrintDocument::setSections(QList<std::shared_ptr<YQPrintDocumentSection>> sections)
{
    m_cancelled = false;
    if (m_view) {
        m_view->detach();
        if (!m_view->parent())
            delete m_view.data();
        else
            m_view->deleteLater();
    }
    m_view.clear();
    {
        std::lock_guard lock(m_pdfMutex);
        m_pdf.clear();
    }
    for (const auto& section : sections) {
        section->setDocument(this);
        section->pages.clear();
    }
    m_sections = std::move(sections);
}

YQPrintDocumentView* YQPrintDocument::documentView()
{
    if (!m_view) {
        m_view = new YQPrintDocumentView(shared_from_this());
        m_view->render();
    }
    return m_view;
}

void YQPrintDocument::addToScrollView(QScrollArea* scrollArea)
{
    scrollArea->setWidget(documentView());
    scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = scrollArea->palette();
    palette.setColor(QPalette::Window, backgroundColor);
    scrollArea->setPalette(palette);
    scrollArea->setBackgroundRole(QPalette::Window);
}

bool YQPrintDocument::hasPages() const
{
    return m_view && !m_view->pages().isEmpty();
}

QList<std::shared_ptr<YQPrintPageView>> YQPrintDocument::pages() const
{
    return m_view ? m_view->pages() : QList<std::shared_ptr<YQPrintPageView>>();
}

void YQPrintDocument::setCompleted(bool completed)
{
    m_completed = completed;
    m_queue->setSuspended(!completed);
    emit completedChanged(completed);
}

void YQPrintDocument::cancel()
{
    m_cancelled = true;
    m_queue->setSuspended(true);
    // The layout never completes now: what waits for it would never run.
    dropQueued();
}

void YQPrintDocument::dropQueued()
{
    m_queue->cancelAllOperations();
    // Dropped operations never end: only the running one still counts.
    m_operationCount = m_queue->operationCount();
    if (m_operationCount == 0 && m_busy)
        m_busy->window()->hide();
}

bool YQPrintDocument::runPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

void YQPrintDocument::addOperation(std::function<void()> operation)
{
    if (!m_busy) {
        m_busy = std::make_unique<YQPrintDocumentBusyWindowController>(
            [this] {
                m_buildCancelled = true;
                dropQueued();
            },
            m_parentWindow);
        if (!m_delegate || !m_delegate->printDocumentPresentProgressWindow(*this, m_busy->window()))
            m_busy->window()->show();
    }
    ++m_operationCount;
    m_buildCancelled = false;
    m_queue->addOperation([this, operation = std::move(operation)] {
        operation();
        operationEnded();
    });
}

void YQPrintDocument::operationEnded()
{
    if (--m_operationCount > 0)
        return;
    m_operationCount = 0;
    const std::weak_ptr<YQPrintDocument> weak = weak_from_this();
    zqRunOnMainAsync([weak] {
        if (const auto self = weak.lock(); self && self->m_operationCount == 0)
            self->m_busy.reset();
    });
}

void YQPrintDocument::dismissProgressWindow()
{
    if (!m_busy)
        return;
    if (!m_delegate || !m_delegate->printDocumentDismissProgressWindow(*this, m_busy->window()))
        m_busy->window()->hide();
}

void YQPrintDocument::printDocument()
{
    const std::weak_ptr<YQPrintDocument> weak = weak_from_this();
    addOperation([weak] {
        zqRunOnMainAsync([weak] {
            if (const auto self = weak.lock())
                self->runPrint();
        });
    });
}

void YQPrintDocument::runPrint()
{
    dismissProgressWindow();
    const QList<std::shared_ptr<YQPrintPageView>> all = pages();
    if (all.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(all.front()->frame().size()));
    printer.setFromTo(0, 0);
    if (!m_printPanel(printer, m_parentWindow))
        return;
    if (!printPages(printer))
        MuraLogger::warning(QStringLiteral("#print the report could not be printed on ") + printer.printerName());
}

bool YQPrintDocument::printPages(QPrinter& printer)
{
    const QList<std::shared_ptr<YQPrintPageView>> all = pages();
    if (all.isEmpty())
        return false;
    int first = 1;
    int last = int(all.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(all[first - 1]->frame().size()));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int number = first; number <= last; ++number) {
        const YQPrintPageView& page = *all[number - 1];
        if (number > first) {
            printer.setPageLayout(pageLayout(page.frame().size()));
            printer.newPage();
        }
        painter.save();
        const double scale = printer.resolution() / 72.0;
        painter.scale(scale, scale);
        YQPrintPagePainter::draw(painter, page);
        painter.restore();
    }
    return painter.end();
}

QByteArray YQPrintDocument::PDFDocument()
{
    {
        std::lock_guard lock(m_pdfMutex);
        if (!m_pdf.isEmpty())
            return m_pdf;
    }
    QList<std::shared_ptr<YQPrintPageView>> all;
    zqRunOnMainSync([&] { all = pages(); });
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("Papyrant"));
        writer.setTitle(jobTitle);
        if (!all.isEmpty())
            writer.setPageLayout(pageLayout(all.front()->frame().size()));
        QPainter painter;
        if (!all.isEmpty() && !painter.begin(&writer))
            return {};
        const std::weak_ptr<YQPrintDocument> weak = weak_from_this();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (m_buildCancelled) {
                painter.end();
                return {};
            }
            if (i > 0) {
                writer.setPageLayout(pageLayout(all[i]->frame().size()));
                writer.newPage();
            }
            YQPrintPagePainter::draw(painter, *all[i]);
            if (i % 10 == 0 || i + 1 == all.size())
                zqRunOnMainAsync([weak, done = int(i + 1), total = int(all.size())] {
                    if (const auto self = weak.lock(); self && self->m_busy)
                        self->m_busy->setProgress(done, total);
                });
        }
        if (painter.isActive())
            painter.end();
    }
    std::lock_guard lock(m_pdfMutex);
    m_pdf = data;
    return data;
}

void YQPrintDocument::writeToURL(const QString& path, std::function<void(bool written)> done)
{
    const std::weak_ptr<YQPrintDocument> weak = weak_from_this();
    // The operation holds the document: it must not end while its PDF is built (which asks the
    // main thread for the pages).
    addOperation([self = shared_from_this(), weak, path, done = std::move(done)]() mutable {
        const QByteArray pdf = self->PDFDocument();
        const bool written = !pdf.isEmpty() && atomicWriteFile(path, pdf).ok();
        if (!written)
            MuraLogger::warning(QStringLiteral("#print the PDF was not written to ") + path);
        // The document is let go on the main thread, after the callback.
        zqRunOnMainAsync([self = std::move(self), done, written] {
            self->dismissProgressWindow();
            if (done)
                done(written);
        });
    });
}
