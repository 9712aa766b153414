#include "print/YQPrintDocumentBusyWindowController.h"

#include "foundation/Localization.h"

YQPrintDocumentBusyWindowController::YQPrintDocumentBusyWindowController(std::function<void()> cancel, QWidget* parent)
    : m_cancel(std::move(cancel)), m_window(new QProgressDialog(parent))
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
    if (m_cancel)
        m_cancel();
    if (m_window)
        m_window->hide();
}
