#pragma once

#include "export/ExportOptions.h"
#include "export/ExportWriter.h"
#include "export/QYExportController.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <functional>
#include <memory>

class ExportRun;
class QWidget;
class QYTabrinoLibrary;

// The export module of one open library. The export sheet asks for the formats and columns, a
// save dialog for the place; the export itself runs off the main thread behind a window-modal
// progress window with Cancel, and what it wrote appears at the chosen place only once it is
// complete. Main thread.
class QYExport : public QObject
{
    Q_OBJECT
public:
    explicit QYExport(std::weak_ptr<QYTabrinoLibrary> library);
    // Cancels a running export and waits for its end.
    ~QYExport() override;

    // The export sheet for the documents (by uid, in this order) on `parent`; on Export the save
    // dialog, then the export. Always true.
    bool exportForPositions(const QStringList& uids, QWidget* parent);
    // The same for every document of the library that is neither deleted nor archived nor busy.
    void doExport(QWidget* parent);
    // One PDF of the documents (formatted: redrawn with frame and corner texts; duplex: each
    // document completed to an even page count) in a private temporary folder, written off the main
    // thread behind the progress window; `done` gets its path, or nothing when it was not written.
    void exportPDFForPositions(const QStringList& uids, bool formatted, bool duplex, QWidget* parent,
                               std::function<void(const QString& path)> done);

    // The choices of this computer's settings record, with the columns merged with the catalogue.
    ExportOptions options() const;

    // Where an export goes: a path chosen by the user, empty when none was. A save dialog unless set.
    using SaveLocation = std::function<QString(QWidget* parent, bool zip)>;
    void setSaveLocation(SaveLocation chooser) { m_saveLocation = std::move(chooser); }
    // Opens the help on exports (the sheet's Help button).
    void setHelp(std::function<void()> help) { m_help = std::move(help); }
    // Told on the export's worker after each step (ExportRun::Reports::stepDone).
    void setStepWatcher(std::function<void(int done, int total)> watcher) { m_stepWatcher = std::move(watcher); }

    QYExportController* exportController() const { return m_sheet; }
    QProgressDialog* progressWindow() const { return m_progress; }
    bool isRunning() const { return m_run != nullptr; }
    void cancelRunningExport();

signals:
    // An export of the sheet has ended (also when it failed or was cancelled).
    void exportFinished(const ExportResult& result);

private:
    void sheetEnded(QStringList uids, QPointer<QWidget> parent);
    void start(const QStringList& uids, const ExportOptions& options, const QString& target, QWidget* parent,
               std::function<void(const ExportResult&)> finished);
    void reportResult(const ExportResult& result, const QString& target);

    std::weak_ptr<QYTabrinoLibrary> m_library;
    QPointer<QYExportController> m_sheet;
    QPointer<QProgressDialog> m_progress;
    QPointer<QMessageBox> m_summary; // what the last export wrote where
    std::shared_ptr<ExportRun> m_run;
    SaveLocation m_saveLocation;
    std::function<void()> m_help;
    std::function<void(int, int)> m_stepWatcher;
};
