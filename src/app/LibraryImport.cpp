#include "app/LibraryImport.h"

#include "import/ImportBatchEnd.h"
#include "import/QYImport.h"
#include "import/QYImportSession.h"

#include <QFileInfo>

namespace {

QYImportSessionPtr makeSession(const ImportSessionOptions& options, bool deleteAfterImport)
{
    auto session = std::make_shared<QYImportSession>();
    session->isManualMode = options.manualMode;
    session->userNotify = options.userNotify;
    session->notes = options.notes;
    session->deleteAfterImport = deleteAfterImport;
    return session;
}

// What an entry can queue: an existing file or folder, or a web address.
bool isCandidate(const QUrl& url)
{
    if (url.isLocalFile())
        return QFileInfo::exists(url.toLocalFile());
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

int countRecords(const QVariant& records)
{
    if (records.typeId() == QMetaType::QVariantList) {
        int count = 0;
        for (const QVariant& element : records.toList())
            count += countRecords(element);
        return count;
    }
    return records.typeId() == QMetaType::QVariantMap ? 1 : 0;
}

} // namespace

std::unique_ptr<ShellImport> LibraryImport::of(const std::shared_ptr<QYImport>& module)
{
    return module ? std::make_unique<LibraryImport>(module) : nullptr;
}

void LibraryImport::release(const ImportSessionOptions& session)
{
    // A command's imports run also while no window of the library is on screen (which otherwise
    // releases the queue).
    if (!session.manualMode)
        m_module->kickOffImports();
}

int LibraryImport::importUrls(const QList<QUrl>& urls, const ImportSessionOptions& session)
{
    // Only the files the request marks go to the trash once imported; the module's session
    // decides that for a whole batch, so those files form a batch of their own.
    QList<QUrl> kept;
    QList<QUrl> moved;
    for (const QUrl& url : urls) {
        if (!isCandidate(url))
            continue;
        (url.isLocalFile() && session.deleteAfterImport.contains(url.toLocalFile()) ? moved : kept) << url;
    }
    if (!kept.isEmpty())
        m_module->addImportWithUrls(kept, makeSession(session, false));
    if (!moved.isEmpty())
        m_module->addImportWithUrls(moved, makeSession(session, true));
    release(session);
    return int(kept.size() + moved.size());
}

std::shared_ptr<ImportBatchEnd> LibraryImport::batchEnd(const QYImportSessionPtr& batch,
                                                        const ImportSessionOptions& session)
{
    // The batch's end holds until its jobs are done, then tells the user where the options ask.
    std::shared_ptr<ImportBatchEnd> notification = m_module->defaultCompletionOperation(batch);
    if (!session.finished)
        return notification;
    // The notification goes once this end's work is done with (it holds the notification).
    return std::make_shared<ImportBatchEnd>([batch, finished = session.finished, notification] {
        finished(ImportOutcome{batch->importedUIDs(), batch->duplicateCount(), batch->errorMessages()});
    });
}

int LibraryImport::importUrl(const QUrl& url, const ImportSessionOptions& session)
{
    if (!isCandidate(url))
        return 0;
    auto batch = makeSession(session, url.isLocalFile() && session.deleteAfterImport.contains(url.toLocalFile()));
    batch->completionOperation = batchEnd(batch, session);
    m_module->addImportWithUrl(url, batch);
    batch->completionOperation.reset();
    release(session);
    return 1;
}

int LibraryImport::importData(const QByteArray& data, const QString& uti, const ImportSessionOptions& session)
{
    if (data.isEmpty())
        return 0;
    auto batch = makeSession(session, false);
    batch->completionOperation = batchEnd(batch, session);
    m_module->addImport(data, uti, batch);
    batch->completionOperation.reset();
    release(session);
    return 1;
}

int LibraryImport::importJson(const QVariant& records, const ImportSessionOptions& session)
{
    const int count = countRecords(records);
    if (count == 0)
        return 0;
    auto batch = makeSession(session, false);
    batch->completionOperation = batchEnd(batch, session);
    m_module->addImportWithJson(records, batch);
    batch->completionOperation.reset();
    release(session);
    return count;
}
