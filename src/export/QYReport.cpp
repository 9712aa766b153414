#include "export/QYReport.h"

#include "export/QYReportController.h"
#include "export/ReportPdfJoin.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"

#include "foundation/Executor.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"

#include <QDir>
#include <QFile>
#include <QPrinter>

QYReport::QYReport(std::weak_ptr<QYTabrinoLibrary> library) : m_library(std::move(library))
{
}

QYReport::~QYReport()
{
    delete m_controller.data();
}

QYReportController* QYReport::reportController(QWidget* parentWindow)
{
    if (!m_controller) {
        m_controller = new QYReportController(parentWindow);
        m_controller->setLibrary(m_library.lock());
    } else if (parentWindow && m_controller->parentWidget() != parentWindow) {
        m_controller->setParent(parentWindow, m_controller->windowFlags());
    }
    return m_controller;
}

bool QYReport::reportForPositions(const QList<DocumentSchema*>& documents, QWidget* parentWindow)
{
    QYReportController* controller = reportController(parentWindow);
    controller->setWindowModality(parentWindow ? Qt::WindowModal : Qt::ApplicationModal);
    controller->open();
    controller->setRepresentedObject(documents);
    return true;
}

bool QYReport::printForPositions(const QList<DocumentSchema*>& documents, QWidget* parentWindow)
{
    QStringList files;
    for (const DocumentSchema* document : documents) {
        const QUrl file = document->zqAssetFileUrl();
        if (file.isLocalFile())
            files << file.toLocalFile();
    }
    if (files.isEmpty())
        return false;
    const QString joined =
        QDir(QDir::tempPath()).filePath(QStringLiteral("papyrant-print-") + zqUUID() + QStringLiteral(".pdf"));
    const QPointer<QWidget> parent(parentWindow);
    const auto panel = m_printPanel ? m_printPanel : &YQPrintDocument::runPrintDialog;
    Executor::rendering().start([files, joined, parent, panel] {
        const int pages = ReportPdfJoin::join(files, joined);
        zqRunOnMainAsync([pages, joined, parent, panel] {
            if (pages > 0) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setDocName(lc(QStringLiteral("print.jobTitle")));
                printer.setFullPage(true);
                if (panel(printer, parent))
                    QYReportController::printPdfFile(joined, printer);
            }
            QFile::remove(joined);
        });
    });
    return true;
}
