#include "print/YQPrintDocumentBusyWindowController.h"

#include "foundation/Localization.h"
#include "foundation/OperationQueue.h"

YQPrintDocumentBusyWindowController::YQPrintDocumentBusyWindowController(OperationQueue& queue,
                                                                         std::function<void()> cancelRunning,
                                                                         QWidget* parent)
    : m_queue(queue), m_cancelRunning(std::move(cancelRunning)), m_window(new QProgressDialog(parent))
{
    m_window->setWindowTitle(lc(QStringLiteral("print.busy")));
    m_window->setLabelText(lc(QStringLiteral("print.busy")));
    m_window->setRange(0, 0); // indeterminate until pages are counted
    m_window->setMinimumDuration(0);
    m_window->setAutoReset(false);
    m_window->setAutoClose(false);
    m_window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(m_window, &QProgressDialog::canceled, m_window, [this] { cancelOperation(); });
}

YQPrintDocumentBusyWindowController::~YQPrintDocumentBusyWindowController()
{
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
}

void YQPrintDocumentBusyWindowController::setProgress(int done, int total)
{
    if (!m_window)
        return;
    m_window->setRange(0, total);
    m_window->setValue(done);
}

void YQPrintDocumentBusyWindowController::cancelOperation()
{
    m_queue.cancelAllOperations();
    if (m_cancelRunning)
        m_cancelRunning();
    if (m_window)
        m_window->hide();
}
