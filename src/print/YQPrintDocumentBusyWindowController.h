#pragma once

#include <QPointer>
#include <QProgressDialog>

#include <functional>

// The progress window of a print document's queued work: indeterminate until a PDF is being
// built, then the pages done; its Cancel (and Escape) cancels the queued and the running work.
class YQPrintDocumentBusyWindowController
{
public:
    // `cancel` drops the queued work and stops the running one.
    YQPrintDocumentBusyWindowController(std::function<void()> cancel, QWidget* parent);
    ~YQPrintDocumentBusyWindowController();

    QProgressDialog* window() const { return m_window; }
    void setProgress(int done, int total);
    void cancelOperation();

private:
    std::function<void()> m_cancel;
    QPointer<QProgressDialog> m_window;
};
