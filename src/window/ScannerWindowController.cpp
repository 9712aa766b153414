#include "window/ScannerWindowController.h"

#include "window/MuraScanViewController.h"

#include "foundation/Localization.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

ScannerWindowController::ScannerWindowController(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("scannerWindow"));
    setWindowTitle(lc(QStringLiteral("scanner.title")));
    auto* layout = new QVBoxLayout(this);
    m_infoLabel = new QLabel(lc(QStringLiteral("scanner.info")), this);
    m_infoLabel->setWordWrap(true);
    layout->addWidget(m_infoLabel);
    m_scanViewController = new MuraScanViewController(this);
    layout->addWidget(m_scanViewController, 1);
    resize(900, 600);
    askInterrupt = [](QWidget* window) {
        return QMessageBox::warning(window, lc(QStringLiteral("Scanner busy")),
                                    lc(QStringLiteral("Interrupt the current scanner task and close window?")),
                                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
}

ScannerWindowController::~ScannerWindowController() = default;

QString ScannerWindowController::infoString() const
{
    return m_infoLabel->text();
}

void ScannerWindowController::setDelegate(MuraScanDelegate* delegate)
{
    m_scanViewController->setDelegate(delegate);
}

MuraScanDelegate* ScannerWindowController::delegate() const
{
    return m_scanViewController->delegate();
}

bool ScannerWindowController::windowShouldClose()
{
    if (!m_scanViewController->busy())
        return true;
    if (!askInterrupt || !askInterrupt(this))
        return false;
    m_scanViewController->cancel();
    return true;
}

void ScannerWindowController::closeEvent(QCloseEvent* event)
{
    if (windowShouldClose())
        event->accept();
    else
        event->ignore();
}
