#include "export/QYExport.h"

#include "export/ExportColumns.h"
#include "export/ExportRun.h"
#include "export/ExportSummary.h"
#include "export/QYExportController.h"

#include "library/QYTabrinoLibrary.h"

#include "model/DocumentSchema.h"
#include "model/FetchPredicates.h"
#include "model/LocalSchema.h"
#include "model/SettingsSchema.h"

#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"

#include "foundation/ErrorAlert.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {

QString chooseSaveLocation(QWidget* parent, bool zip)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString name = lc(QStringLiteral("Papyrant Export")) + (zip ? QStringLiteral(".zip") : QString());
    QString path =
        QFileDialog::getSaveFileName(parent, lc(QStringLiteral("Export")), QDir(folder).filePath(name),
                                     zip ? lc(QStringLiteral("ZIP archives")) + QStringLiteral(" (*.zip)") : QString());
    if (zip && !path.isEmpty() && !path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    return path;
}

} // namespace

QYExport::QYExport(std::weak_ptr<QYTabrinoLibrary> library)
    : m_library(std::move(library)), m_saveLocation(chooseSaveLocation)
{
}

QYExport::~QYExport()
{
    cancelRunningExport();
    delete m_sheet;
    delete m_progress;
    delete m_summary;
}

void QYExport::cancelRunningExport()
{
    if (const std::shared_ptr<ExportRun> run = m_run)
        run->cancelAndWait();
}

ExportOptions QYExport::options() const
{
    const auto library = m_library.lock();
    LocalSchema* local = library ? library->settingsLocal() : nullptr;
    if (!local)
        return {};
    const QVariant stored = local->zqExportColumns();
    const SettingsSchema* settings = library->settingsShare();
    const QVariantList columns =
        ExportColumns::merged(stored.isValid() ? std::optional<QVariantList>(stored.toList()) : std::nullopt,
                              library->currency(), settings ? settings->zqTaxRatesList() : QList<Decimal>{});
    return ExportOptions::fromLocal(*local, columns);
}

bool QYExport::exportForPositions(const QStringList& uids, QWidget* parent)
{
    const auto library = m_library.lock();
    if (!library || m_run)
        return true;
    if (!m_sheet) {
        m_sheet = new QYExportController(parent);
        connect(m_sheet, &QYExportController::helpRequested, this, [this] {
            if (m_help)
                m_help();
        });
    } else if (m_sheet->parentWidget() != parent) {
        m_sheet->setParent(parent, m_sheet->windowFlags());
    }
    m_sheet->showFor(library, uids.size());
    QPointer<QWidget> window(parent);
    // One ending per showing of the sheet.
    connect(
        m_sheet, &QDialog::finished, this,
        [this, uids, window](int result) {
            if (result == QDialog::Accepted)
                zqRunOnMainAsync(this, [this, uids, window] { sheetEnded(uids, window); });
        },
        Qt::SingleShotConnection);
    m_sheet->open();
    return true;
}

void QYExport::doExport(QWidget* parent)
{
    const auto library = m_library.lock();
    if (!library)
        return;
    QStringList uids;
    FetchRequest request(QString::fromUtf16(DocumentSchema::kEntityName),
                         Predicate::parse(kNotDeletedNotArchivedPredicate + QStringLiteral(" AND busy <> TRUE")));
    const auto found = library->moc()->executeFetchRequest(request);
    if (found.ok())
        for (ManagedObject* object : found.value())
            uids << object->value(QStringLiteral("uid")).toString();
    exportForPositions(uids, parent);
}

void QYExport::sheetEnded(QStringList uids, QPointer<QWidget> parent)
{
    const ExportOptions chosen = options();
    if (!chosen.canExport())
        return;
    const QString target = m_saveLocation ? m_saveLocation(parent, chosen.zip) : QString();
    if (target.isEmpty())
        return;
    start(uids, chosen, target, parent, [this, target](const ExportResult& result) {
        reportResult(result, target);
        emit exportFinished(result);
    });
}

void QYExport::exportPDFForPositions(const QStringList& uids, bool formatted, bool duplex, QWidget* parent,
                                     std::function<void(const QString& path)> done)
{
    const auto library = m_library.lock();
    if (!library || m_run) {
        if (done)
            done({});
        return;
    }
    ExportOptions chosen;
    chosen.pdf = true;
    chosen.pdfMode = 1;
    chosen.pdfFormatted = formatted;
    chosen.pdfDuplex = duplex;
    if (const SettingsSchema* settings = library->settingsShare())
        chosen.corners = PdfCornerTemplates::of(*settings);
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("papyrant-print-") + zqUUID());
    start(uids, chosen, folder, parent, [folder, done](const ExportResult& result) {
        const QString pdf = QDir(folder).filePath(QStringLiteral("Tabrino.pdf"));
        const bool written = result.failure == ExportResult::Failure::None && QFileInfo::exists(pdf);
        if (!written)
            QDir(folder).removeRecursively();
        if (!written && result.failure != ExportResult::Failure::Cancelled)
            zqShowErrorAlert(lc(QStringLiteral("The PDF of the documents could not be made.")));
        if (done)
            done(written ? pdf : QString());
    });
}

void QYExport::start(const QStringList& uids, const ExportOptions& options, const QString& target, QWidget* parent,
                     std::function<void(const ExportResult&)> finished)
{
    const auto library = m_library.lock();
    if (!library)
        return;
    // What the user has just typed is in the records the export reads.
    (void)library->moc()->zqSaveAndHandleError();

    delete m_progress;
    m_progress = new QProgressDialog(parent);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(lc(QStringLiteral("Export")));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setLabelText(uids.size() == 1 ? lc(QStringLiteral("Exporting one document…"))
                                              : lc(QStringLiteral("Exporting %@ documents…"))
                                                    .replace(QStringLiteral("%@"), QString::number(uids.size())));
    m_progress->setCancelButtonText(lc(QStringLiteral("Cancel")));
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->setMinimumWidth(360);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        if (m_run)
            m_run->cancel();
        if (m_progress) {
            m_progress->setLabelText(lc(QStringLiteral("Cancelling…")));
            m_progress->show(); // a cancelled progress dialog hides itself
        }
    });
    m_progress->show();

    QPointer<QYExport> self(this);
    ExportRun::Reports reports;
    reports.progress = [self](int done, int total) {
        if (self && self->m_progress && total > 0)
            self->m_progress->setValue(int(qint64(done) * 1000 / total));
    };
    reports.finished = [self, finished = std::move(finished)](const ExportResult& result) {
        if (!self)
            return;
        self->m_run.reset();
        if (self->m_progress) {
            self->m_progress->setValue(1000);
            self->m_progress->hide();
            self->m_progress->deleteLater();
        }
        if (finished)
            finished(result);
    };
    reports.stepDone = m_stepWatcher;
    m_run = ExportRun::start(library->moc(), uids, options, target, std::move(reports));
}

void QYExport::reportResult(const ExportResult& result, const QString& target)
{
    using Failure = ExportResult::Failure;
    switch (result.failure) {
    case Failure::Cancelled: return;
    case Failure::FolderCreation: zqShowErrorAlert(lc(QStringLiteral("Folder creation did fail. Aborting."))); return;
    case Failure::Zip:
        zqShowErrorAlert(lc(QStringLiteral("Sorry, something went wrong creating the ZIP file")));
        return;
    case Failure::Placing:
        zqShowErrorAlert(
            lc(QStringLiteral("The export could not be saved at %@.")).replace(QStringLiteral("%@"), target));
        return;
    case Failure::Reading: zqShowErrorAlert(lc(QStringLiteral("The documents could not be read."))); return;
    case Failure::None: break;
    }
    MuraLogger::info(QStringLiteral("#export Exported ") + QString::number(result.documents)
                     + QStringLiteral(" documents"));
    const QString summary = ExportSummary::text(result, target);
    if (ExportSummary::hasProblems(result)) {
        zqShowErrorAlert(summary);
        return;
    }
    // All went where it was asked to: told without holding the user up.
    delete m_summary;
    m_summary = new QMessageBox(QMessageBox::Information, lc(QStringLiteral("Export")), summary, QMessageBox::Ok,
                                m_sheet ? m_sheet->parentWidget() : nullptr);
    m_summary->setObjectName(QStringLiteral("exportSummary"));
    m_summary->setWindowModality(Qt::NonModal);
    m_summary->show();
}
