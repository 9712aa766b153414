#pragma once

#include "export/ExportOptions.h"
#include "export/ExportWriter.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ManagedObjectContext;

// One export off the main thread. The documents are read again by uid in a private context of the
// library's main context and written by ExportWriter into a hidden sibling of the target; only
// when everything is written does the sibling take the target's place (what stood there goes to
// the trash). Cancelled or failed, the sibling is removed and the target stays as it was. Progress
// and the end are told on the main thread; the end is told once, also after a cancel.
class ExportRun : public std::enable_shared_from_this<ExportRun>
{
public:
    struct Reports
    {
        // Steps done of all steps; told when the share done has grown by a thousandth or more.
        std::function<void(int done, int total)> progress;
        std::function<void(const ExportResult& result)> finished;
        // Told on the worker after each step, before the export looks whether it was cancelled
        // (for watching the work where it happens).
        std::function<void(int done, int total)> stepDone;
    };

    // Starts the export of the documents (by uid, in that order) on the store's pool.
    static std::shared_ptr<ExportRun> start(const std::shared_ptr<ManagedObjectContext>& mainContext, QStringList uids,
                                            ExportOptions options, QString target, Reports reports);
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Stops the export at its next step; the end is told as Cancelled (unless it had just ended).
    void cancel() { m_cancelled = true; }
    // The end has been told.
    bool isFinished() const { return m_finished; }
    // Cancels and keeps the main loop turning until the export has ended, so that a library can
    // close under it: the work may wait for the main thread, which must not block on it.
    void cancelAndWait();

    // The hidden sibling that an export to `target` is written into.
    static QString stagingPath(const QString& target);

private:
    ExportRun(QStringList uids, ExportOptions options, QString target, Reports reports);
    void run(const std::shared_ptr<ManagedObjectContext>& context);
    ExportResult write(ManagedObjectContext& context);
    ExportResult place(ExportResult result) const;
    void report(int done, int total);

    QStringList m_uids;
    ExportOptions m_options;
    QString m_target;
    QString m_staging;
    Reports m_reports;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    int m_reportedShare = -1; // thousandths, on the worker
};
