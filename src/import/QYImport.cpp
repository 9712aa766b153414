#include "import/QYImport.h"

#include "foundation/Executor.h"
#include "import/ImportBatchEnd.h"
#include "import/ImportBlockJob.h"
#include "import/ImportNotifier.h"
#include "import/ImportQuestions.h"
#include "import/ImportThumbnail.h"
#include "import/ImportTypes.h"
#include "import/QYImportOperation.h"
#include "import/folders/QYSources.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/DocumentSchema.h"
#include "model/SourceSchema.h"

#include "foundation/FileUtils.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/QYUndoManager.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

// Folders of these suffixes are packages: a library is imported as nothing, never file by file.
bool isFilePackage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"papyrant" || suffix == u"tabrino";
}

bool isInsideFilePackage(const QString& path)
{
    QDir dir(QFileInfo(path).absoluteFilePath());
    while (dir.cdUp())
        if (isFilePackage(dir.path()))
            return true;
    return false;
}

// A localised format with its "%@" places filled in order.
QString fillFormat(const QString& format, const QStringList& values)
{
    QString out;
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = format.indexOf(QStringLiteral("%@"), from);
        if (at < 0)
            break;
        out += format.mid(from, at - from) + value;
        from = at + 2;
    }
    return out + format.mid(from);
}

bool isHiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

// The visible files of a folder and its visible sub-folders, in path order.
QList<QUrl> visibleFilesInSubFolders(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (isHiddenName(info.fileName()))
            continue;
        if (info.isDir() && !info.isSymLink()) {
            for (const QUrl& url : visibleFilesInSubFolders(path))
                paths.append(url.toLocalFile());
        } else if (info.isFile()) {
            paths.append(path);
        }
    }
    std::sort(paths.begin(), paths.end());
    QList<QUrl> urls;
    for (const QString& path : std::as_const(paths))
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

} // namespace

std::shared_ptr<QYImport> QYImport::create(ImportSteps steps)
{
    return std::shared_ptr<QYImport>(new QYImport(std::move(steps)));
}

QYImport::QYImport(ImportSteps steps)
    : m_steps(std::move(steps)),
      m_queue(std::make_unique<OperationQueue>(QStringLiteral("import"), 1)),
      m_notifications(std::make_unique<OperationQueue>(QStringLiteral("import notifications"), 1))
{
    m_queue->setSuspended(true);
}

QYImport::~QYImport()
{
    detachOnDestruction();
    m_queue->cancelAllOperations();
}

void QYImport::removeObservers()
{
    m_queue->cancelAllOperations();
}

OperationQueue* QYImport::importQueue()
{
    return m_queue.get();
}

int QYImport::widenedWidth(int processors)
{
    return std::max(8, processors);
}

void QYImport::configure()
{
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    auto job = std::make_shared<ImportBlockJob>([weakSelf] {
        zqRunOnMainAsync([weakSelf] {
            const auto self = weakSelf.lock();
            // Gone, or the library closed before the window was ready: the queue stays narrow.
            const auto library = self ? self->library() : nullptr;
            if (!library)
                return;
            MuraLogger::info(QStringLiteral("Start Source Tracking Setup"));
            if (library->moc())
                if (auto* undo = dynamic_cast<QYUndoManager*>(library->moc()->undoManager()))
                    undo->removeAllActions();
            const int processors = self->processorCount > 0 ? self->processorCount : QThread::idealThreadCount();
            self->m_queue->setMaxConcurrentOperationCount(widenedWidth(processors));
            // Starting only posts the observers' set-up to the main loop; nothing in it throws.
            if (const auto sources = self->m_sources.lock())
                sources->startAll();
            MuraLogger::info(QStringLiteral("Finished Source Tracking Setup"));
        });
    });
    enqueue(job, nullptr);
}

void QYImport::kickOffImports()
{
    if (!m_queue->isSuspended() || m_released)
        return;
    m_released = true;
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    zqRunOnMainAsync([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->m_queue->setSuspended(false);
    });
}

// --- Progress ---

std::shared_ptr<void> QYImport::countJob()
{
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    auto report = [weakSelf](qint64 count) {
        zqRunOnMainAsync([weakSelf, count] {
            if (const auto self = weakSelf.lock(); self && self->library())
                self->updateOperationCount(count);
        });
    };
    report(++m_jobCount);
    // Let go of when the job has run or was dropped, on whatever thread that happens.
    std::weak_ptr<QYImport> counter = weakSelf;
    return std::shared_ptr<void>(new int(0), [counter, report](int* p) {
        delete p;
        if (const auto self = counter.lock())
            report(--self->m_jobCount);
    });
}

void QYImport::updateOperationCount(qint64 count)
{
    MuraLogger::debug(QStringLiteral("Operation count %1").arg(count));
    QYUndoManager* undo = nullptr;
    if (const auto lib = library(); lib && lib->moc()) {
        lib->moc()->processPendingChanges();
        undo = dynamic_cast<QYUndoManager*>(lib->moc()->undoManager());
    }
    if (count <= 0) {
        m_progressMax = 0;
        m_progressValue = 0;
        if (undo)
            undo->endLongGroup();
        MuraLogger::info(QStringLiteral("Progress: Finished progress"));
    } else {
        m_progressMax = std::max(m_progressMax, count);
        m_progressValue = m_progressMax - count;
        if (undo)
            undo->beginLongGroup();
        MuraLogger::info(QStringLiteral("Progress: %1 of %2").arg(m_progressValue).arg(m_progressMax));
    }
    NotificationCenter::defaultCenter().postValue(
        NOTIFICATION_shouldUpdateProgressUI,
        QVariantMap{{QStringLiteral("max"), m_progressMax}, {QStringLiteral("value"), m_progressValue}});
}

void QYImport::enqueue(const std::shared_ptr<Operation>& job, const QYImportSessionPtr& session)
{
    auto ticket = countJob();
    if (auto* op = dynamic_cast<QYImportOperation*>(job.get())) {
        op->addHold(ticket);
        if (session && session->completionOperation)
            op->addHold(session->completionOperation);
        std::lock_guard lock(m_operationsLock);
        m_operations.removeIf([](const std::weak_ptr<QYImportOperation>& w) { return w.expired(); });
        m_operations.append(std::static_pointer_cast<QYImportOperation>(job));
    } else if (auto* block = dynamic_cast<ImportBlockJob*>(job.get())) {
        block->addHold(ticket);
        if (session && session->completionOperation)
            block->addHold(session->completionOperation);
    }
    m_queue->addOperation(job);
}

// --- Stopping ---

bool QYImport::stopAnalyzeOperationForPosition(const QString& documentUID)
{
    std::shared_ptr<QYImportOperation> match;
    {
        std::lock_guard lock(m_operationsLock);
        for (const auto& weak : std::as_const(m_operations))
            if (const auto op = weak.lock(); op && !op->isFinished() && op->objectUID == documentUID) {
                match = op;
                break;
            }
    }
    if (!match)
        return false;
    if (const auto lib = library(); lib && lib->moc())
        if (auto* doc = BaseSchema::zqGetRecord<DocumentSchema>(lib->moc().get(), documentUID))
            doc->setValue(attr::busy, false);
    match->cancel();
    return true;
}

bool QYImport::stopAllWithCompletionBlock(std::function<void()> done)
{
    MuraLogger::verbose(QStringLiteral("Stop all imports import"));
    m_queue->cancelAllOperations();
    if (done) {
        std::weak_ptr<QYImport> weakSelf = weak_from_this();
        Executor::store().start([weakSelf, done] {
            if (const auto self = weakSelf.lock())
                self->m_queue->waitUntilAllOperationsAreFinished();
            done();
        });
    }
    return true;
}

// --- Entries ---

std::shared_ptr<QYImportOperation> QYImport::makeOperation(const QYImportSessionPtr& session)
{
    const auto lib = library();
    if (!lib)
        return nullptr;
    auto op = QYImportOperation::create(lib, m_steps);
    op->importSession = session;
    op->trashDelayMs = trashDelayMs;
    return op;
}

void QYImport::addImportWithData(const QByteArray& data, const QString& uti)
{
    addImport(data, uti, std::make_shared<QYImportSession>());
}

void QYImport::addImport(const QByteArray& data, const QString& uti, const QYImportSessionPtr& session)
{
    if (data.isEmpty()) {
        MuraLogger::warning(QStringLiteral("No data to import"));
        return;
    }
    if (!library()) {
        MuraLogger::warning(QStringLiteral("No library set for import"));
        return;
    }
    auto op = makeOperation(session);
    if (!op) {
        MuraLogger::warning(QStringLiteral("Failed to create import operation"));
        return;
    }
    op->importData = data;
    op->importUTI = uti;
    enqueue(op, session);
}

QList<QUrl> QYImport::expandImportCandidates(const QList<QUrl>& urls, const QYImportSessionPtr& session)
{
    QList<QUrl> candidates;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            candidates.append(url);
            continue;
        }
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Any folder the user gives is read, wherever it is (a stick, a share, /mnt).
        if (info.isDir() && !isFilePackage(path)) {
            // Asked once the folder's files are queued: the import runs while the question waits.
            if (session->sourceID.isEmpty()
                && !UserDefaults::standard().boolForKey(QStringLiteral("ObservedFolderReminderOff")))
                zqRunOnMainAsync([weakSelf = weak_from_this(), path] {
                    if (const auto self = weakSelf.lock())
                        self->offerTracking(path);
                });
            candidates += visibleFilesInSubFolders(path);
            continue;
        }
        if (info.isFile())
            candidates.append(url);
    }
    return candidates;
}

void QYImport::offerTracking(const QString& folder)
{
    const auto questions = importQuestions();
    if (!questions)
        return;
    bool neverAgain = false;
    const auto answer = questions->askTrackFolder(folder, neverAgain);
    if (neverAgain) {
        UserDefaults::standard().setValue(QStringLiteral("ObservedFolderReminderOff"), true);
        UserDefaults::standard().synchronize();
    }
    if (answer == ImportQuestions::TrackFolderAnswer::addTracker)
        if (const auto sources = m_sources.lock())
            sources->newSource(folder);
}

QList<QUrl> QYImport::sortImportCandidates(const QList<QUrl>& urls)
{
    QList<QUrl> sorted = urls;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QUrl& a, const QUrl& b) {
        auto isPDF = [](const QUrl& url) {
            return url.isLocalFile()
                   && ImportTypes::conforms(ImportTypes::typeOfFile(url.toLocalFile()), ImportTypes::kPDF);
        };
        return isPDF(a) && !isPDF(b);
    });
    return sorted;
}

void QYImport::addImportWithUrls(const QList<QUrl>& urls, QYImportSessionPtr session)
{
    if (!library() || urls.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Invalid import files %1").arg(urls.size()));
        return;
    }
    if (!session) {
        session = std::make_shared<QYImportSession>();
        session->isManualMode = true;
    }
    if (session->sourceID.isEmpty())
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_shouldSelectTreeNode,
                                                      QStringLiteral("filter/recent"));
    const QList<QUrl> candidates = sortImportCandidates(expandImportCandidates(urls, session));
    if (candidates.isEmpty()) {
        MuraLogger::verbose(QStringLiteral("No valid candidates found for import"));
        // What the user gave held nothing (an empty folder): said, rather than nothing happening.
        if (session->sourceID.isEmpty())
            if (const auto questions = importQuestions()) {
                QStringList names;
                for (const QUrl& url : urls)
                    names.append(url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toDisplayString());
                questions->showImportNotices(lc(QStringLiteral("Nothing to import")), names.mid(0, 10));
            }
        return;
    }
    MuraLogger::verbose(QStringLiteral("Candidates for import: %1").arg(candidates.size()));
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    session->completionOperation = std::make_shared<ImportBatchEnd>([weakSelf, session] {
        if (const auto self = weakSelf.lock())
            self->finishImportSession(session);
    });
    for (const QUrl& url : candidates)
        addImportWithUrl(url, session);
    session->completionOperation.reset();
}

QYImportSessionPtr QYImport::addFileToDocument(const QUrl& file, const QString& documentUid)
{
    auto session = std::make_shared<QYImportSession>();
    // A batch that selects nothing asks before it takes a file the library holds already.
    session->selectAfterImport = false;
    addImportWithUrl(file, session, documentUid);
    return session;
}

void QYImport::addImportWithUrl(const QUrl& url, const QYImportSessionPtr& session, const QString& existingObjectUID)
{
    if (url.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Invalid import from nil URL"));
        return;
    }
    if (!library()) {
        MuraLogger::warning(QStringLiteral("Invalid import from URL"));
        return;
    }
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
        if (isInsideFilePackage(url.toLocalFile()))
            return;
        for (const QUrl& file : visibleFilesInSubFolders(url.toLocalFile()))
            addImportWithUrl(file, session);
        return;
    }
    if (url.isLocalFile() && ImportTypes::conforms(ImportTypes::typeOfFile(url.toLocalFile()), ImportTypes::kJSON)) {
        if (session && !session->sourceID.isEmpty())
            return;
        importJSONFile(url.toLocalFile(), session ? session : std::make_shared<QYImportSession>());
        return;
    }
    auto op = makeOperation(session);
    if (!op) {
        MuraLogger::warning(QStringLiteral("Failed to create import operation for URL"));
        return;
    }
    op->objectUID = existingObjectUID;
    op->url = url;
    op->name = QFileInfo(url.path()).fileName();
    enqueue(op, session);
}

// --- End of a batch ---

std::shared_ptr<ImportBatchEnd> QYImport::defaultCompletionOperation(const QYImportSessionPtr& session)
{
    std::weak_ptr<QYImport> weakSelf = weak_from_this();
    // The caller keeps the end in the session only while it queues the batch's jobs.
    return std::make_shared<ImportBatchEnd>([weakSelf, session] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        const auto lib = self->library();
        if (!lib || !lib->moc())
            return;
        if (session->sourceID.isEmpty())
            showNotices(session);
        if (!session->userNotify && !(session->importCount() >= 1 && !session->sourceID.isEmpty()))
            return;
        self->sendImportNotification(session);
    });
}

void QYImport::showNotices(const QYImportSessionPtr& session)
{
    const QStringList notices = session->notices();
    const auto questions = importQuestions();
    if (notices.isEmpty() || !questions)
        return;
    questions->showImportNotices(
        lcCount(QStringLiteral("%n records were for documents already in the library."), int(notices.size())),
        notices.mid(0, 10));
}

void QYImport::finishImportSession(const QYImportSessionPtr& session)
{
    const auto lib = library();
    if (!lib || !lib->moc())
        return;
    if (session->importCount() > 0 && (!session->sourceID.isEmpty() || session->userNotify))
        sendImportNotification(session);
    if (session->sourceID.isEmpty()) {
        const QStringList messages = session->errorMessages();
        if (!messages.isEmpty())
            if (const auto questions = importQuestions())
                questions->showImportErrors(
                    lcCount(QStringLiteral("%n entries failed to import."), int(messages.size())), messages.mid(0, 10));
        showNotices(session);
    }
    lib->saveDocument();
}

void QYImport::sendImportNotification(const QYImportSessionPtr& session)
{
    const auto lib = library();
    const auto notifier = importNotifier();
    if (!lib || !lib->moc() || !notifier)
        return;
    // The documents this batch imported, not whatever else carries the batch's date (duplicates
    // found again join the batch's group too).
    const QStringList uids = session->importedUIDs();
    DocumentSchema* doc =
        uids.isEmpty() ? nullptr : BaseSchema::zqGetRecord<DocumentSchema>(lib->moc().get(), uids.first());
    if (!doc && !session->userNotify)
        return;
    ImportNotificationContent content;
    if (session->importCount() == 1 && doc) {
        content.title = doc->title().isEmpty() ? lc(QStringLiteral("Receipt Imported")) : doc->title();
        content.subtitle =
            fillFormat(lc(QStringLiteral("%@: %@")), {doc->dateString(), doc->grossWithCurrencyString()});
    } else {
        content.title = lcCount(QStringLiteral("%n receipts imported"), int(session->importCount()));
    }
    if (doc)
        content.uid = doc->uid();
    if (!session->sourceID.isEmpty())
        if (auto* source = BaseSchema::zqGetRecord<SourceSchema>(lib->moc().get(), session->sourceID))
            content.body = fillFormat(lc(QStringLiteral("From tracker: %@")), {source->title()});
    const std::optional<QByteArray> pdf = doc ? doc->zqAssetData() : std::nullopt;
    if (!pdf) {
        notifier->deliver(content);
        return;
    }
    // Drawing the first page may take long for a large or hostile file: not on the main thread.
    m_notifications->addOperation([notifier, content, pdf]() mutable {
        content.imagePath = writeNotificationThumbnail(*pdf).value_or(QString());
        zqRunOnMainAsync([notifier, content] { notifier->deliver(content); });
    });
}
