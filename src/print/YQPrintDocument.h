#pragma once

#include "print/YQPrintMargins.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class OperationQueue;
class QPainter;
class QPrinter;
class QScrollArea;
class YQPrintDocumentBusyWindowController;
class YQPrintDocumentDelegate;
class YQPrintDocumentSection;
class YQPrintDocumentView;
class YQPrintPageView;

// A print document: sections of table rows laid out on pages, shown in a preview, printed and
// saved as PDF. Its preview lays the pages out on a thread of the rendering pool, page by page; its
// operation queue runs one print, save or client operation at a time and waits until the layout is
// complete, so output always sees every page. Made and used on the main thread; always held by a
// shared pointer (the layout keeps the document alive until it ends).
class YQPrintDocument : public QObject, public std::enable_shared_from_this<YQPrintDocument>
{
    Q_OBJECT
public:
    static std::shared_ptr<YQPrintDocument> create(YQPrintDocumentDelegate* delegate = nullptr);
    ~YQPrintDocument() override;

    YQPrintDocumentDelegate* delegate() const { return m_delegate; }
    void setDelegate(YQPrintDocumentDelegate* delegate) { m_delegate = delegate; }

    // Space around the pages in the preview.
    YQPrintMargins documentMargins = YQPrintMargins::margins(20);
    // Behind the pages in the preview.
    QColor backgroundColor;
    // The font of cells whose column has none (Helvetica, 8 points).
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);

    const QList<std::shared_ptr<YQPrintDocumentSection>>& sections() const { return m_sections; }
    // Starts over: not cancelled, no preview, no PDF; the next preview request lays out anew.
    void setSections(QList<std::shared_ptr<YQPrintDocumentSection>> sections);

    // The preview, created and started on first request.
    YQPrintDocumentView* documentView();
    // Shows the preview in the scroll area (which takes it over).
    void addToScrollView(QScrollArea* scrollArea);
    bool hasPages() const;
    // Every page of every section, in order (main thread).
    QList<std::shared_ptr<YQPrintPageView>> pages() const;

    bool isCompleted() const { return m_completed; }
    // The queue is held while the layout is not complete and runs once it is.
    void setCompleted(bool completed);
    bool isCancelled() const { return m_cancelled; }
    // Stops the layout after its current page; queued operations do not run.
    void cancel();

    // How a print is set up: shows the print dialog for the printer and returns whether the user
    // printed. Replaced where no one is there to answer (the tests).
    using PrintPanel = std::function<bool(QPrinter& printer, QWidget* parent)>;
    void setPrintPanel(PrintPanel panel) { m_printPanel = std::move(panel); }
    static bool runPrintDialog(QPrinter& printer, QWidget* parent);
    // The window the progress window and the print dialog belong to.
    void setParentWindow(QWidget* window) { m_parentWindow = window; }
    QString jobTitle = QStringLiteral("Papyrant Report");

    // Queues printing the pages.
    void printDocument();
    // Queues writing the pages as a PDF file (atomically); `done` (optional) gets whether it was
    // written, on the main thread.
    void writeToURL(const QString& path, std::function<void(bool written)> done = {});
    // Shows the progress window when none is shown and queues the operation; clients queue their own
    // work (joining files, printing them) this way. It runs on a pool thread.
    void addOperation(std::function<void()> operation);
    int operationCount() const { return m_operationCount; }
    YQPrintDocumentBusyWindowController* busyWindowController() const { return m_busy.get(); }

    // The pages as PDF, built once per layout and kept; empty when the build was cancelled. Any
    // thread, after the layout is complete.
    QByteArray PDFDocument();
    // Draws every page on the printer, a page a sheet, scaled from points to its resolution; false
    // when cancelled or the printer could not be started. Main thread.
    bool printPages(QPrinter& printer);
    // Puts the progress window away (the delegate may do it).
    void dismissProgressWindow();

signals:
    void hasPagesChanged();
    // The layout has reached its end (main thread).
    void completedChanged(bool completed);

private:
    friend class YQPrintDocumentView;
    explicit YQPrintDocument(YQPrintDocumentDelegate* delegate);
    void operationEnded();
    void dropQueued();
    void runPrint();

    YQPrintDocumentDelegate* m_delegate;
    QFont m_font;
    QList<std::shared_ptr<YQPrintDocumentSection>> m_sections;
    QPointer<YQPrintDocumentView> m_view;
    std::unique_ptr<OperationQueue> m_queue;
    std::unique_ptr<YQPrintDocumentBusyWindowController> m_busy;
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_buildCancelled{false};
    std::atomic<int> m_operationCount{0};
    std::mutex m_pdfMutex;
    QByteArray m_pdf;
    PrintPanel m_printPanel;
    QPointer<QWidget> m_parentWindow;
};
