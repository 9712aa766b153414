#include "export/ExportRun.h"

#include "model/DocumentSchema.h"

#include "store/FetchRequest.h"
#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include "foundation/Executor.h"
#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

namespace {

// Uids bound at once in one fetch; well below SQLite's limit of bound values.
constexpr qsizetype kUidsPerFetch = 500;

bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

ExportRun::ExportRun(QStringList uids, ExportOptions options, QString target, Reports reports)
    : m_uids(std::move(uids)),
      m_options(std::move(options)),
      m_target(std::move(target)),
      m_staging(stagingPath(m_target)),
      m_reports(std::move(reports))
{
}

QString ExportRun::stagingPath(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + zqUUID().left(8));
}

std::shared_ptr<ExportRun> ExportRun::start(const std::shared_ptr<ManagedObjectContext>& mainContext, QStringList uids,
                                            ExportOptions options, QString target, Reports reports)
{
    std::shared_ptr<ExportRun> run(
        new ExportRun(std::move(uids), std::move(options), std::move(target), std::move(reports)));
    // The records are read in a context of their own: the main context belongs to the main thread.
    std::shared_ptr<ManagedObjectContext> context = mainContext->zqPrivateMOC();
    context->setName(QStringLiteral("export"));
    Executor::store().start([run, context] { run->run(context); });
    return run;
}

void ExportRun::run(const std::shared_ptr<ManagedObjectContext>& context)
{
    ExportResult result;
    context->performAndWait([&] { result = write(*context); });
    result = place(std::move(result));
    // Finished only once the end is told, so that whoever waits for the end also sees it told.
    zqRunOnMainAsync([self = shared_from_this(), result] {
        self->m_finished = true;
        if (self->m_reports.finished)
            self->m_reports.finished(result);
    });
}

ExportResult ExportRun::write(ManagedObjectContext& context)
{
    QHash<QString, DocumentSchema*> byUid;
    for (qsizetype from = 0; from < m_uids.size(); from += kUidsPerFetch) {
        QVariantList some;
        for (const QString& uid : m_uids.mid(from, kUidsPerFetch))
            some << uid;
        FetchRequest request(QString::fromUtf16(DocumentSchema::kEntityName),
                             Predicate::comparison(QStringLiteral("uid"), Predicate::Operator::In, some));
        const auto found = context.executeFetchRequest(request);
        if (!found.ok()) {
            MuraLogger::error(QStringLiteral("#export The documents could not be read: ") + found.error().description);
            ExportResult failed;
            failed.failure = ExportResult::Failure::Reading;
            return failed;
        }
        for (ManagedObject* object : found.value())
            if (auto* document = dynamic_cast<DocumentSchema*>(object))
                byUid.insert(document->uid(), document);
    }
    QList<DocumentSchema*> documents;
    for (const QString& uid : m_uids)
        if (DocumentSchema* document = byUid.value(uid))
            documents << document;

    ExportWriter writer(m_options);
    writer.setProgress([this](int done, int total) {
        if (m_reports.stepDone)
            m_reports.stepDone(done, total);
        report(done, total);
        return !m_cancelled.load();
    });
    if (m_cancelled) {
        ExportResult cancelled;
        cancelled.failure = ExportResult::Failure::Cancelled;
        return cancelled;
    }
    return writer.exportForPositions(documents, m_staging);
}

ExportResult ExportRun::place(ExportResult result) const
{
    if (result.failure == ExportResult::Failure::None && m_cancelled)
        result.failure = ExportResult::Failure::Cancelled;
    if (result.failure == ExportResult::Failure::None) {
        // The save dialog has asked whether to replace what stands at the target.
        const QFileInfo target(m_target);
        if ((target.exists() || target.isSymLink()) && !moveItemToTrash(m_target))
            result.failure = ExportResult::Failure::Placing;
        else if (!QDir().rename(m_staging, m_target))
            result.failure = ExportResult::Failure::Placing;
    }
    if (result.failure != ExportResult::Failure::None) {
        if (!removePath(m_staging))
            MuraLogger::warning(QStringLiteral("#export An incomplete export was left at ") + m_staging);
        result.written.clear();
    }
    return result;
}

void ExportRun::report(int done, int total)
{
    const int share = total > 0 ? int(qint64(done) * 1000 / total) : 1000;
    if (share == m_reportedShare)
        return;
    m_reportedShare = share;
    zqRunOnMainAsync([self = shared_from_this(), done, total] {
        if (self->m_reports.progress)
            self->m_reports.progress(done, total);
    });
}

void ExportRun::cancelAndWait()
{
    cancel();
    // Waits for events rather than polling for them; the tick wakes the loop to look at the flag.
    QTimer tick;
    tick.start(20);
    while (!m_finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
