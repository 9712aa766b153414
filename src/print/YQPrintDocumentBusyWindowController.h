#pragma once

#include <QPointer>
#include <QProgressDialog>

class OperationQueue;

// The progress window of a print document's queued work: indeterminate until a PDF is being
// built, then the pages done; its Cancel (and Escape) cancels the queued and the running work.
class YQPrintDocumentBusyWindowController
{
public:
    YQPrintDocumentBusyWindowController(OperationQueue& queue, std::function<void()> cancelRunning, QWidget* parent);
    ~YQPrintDocumentBusyWindowController();

    QProgressDialog* window() const { return m_window; }
    void setProgress(int done, int total);
    void cancelOperation();

private:
    OperationQueue& m_queue;
    std::function<void()> m_cancelRunning;
    QPointer<QProgressDialog> m_window;
};
