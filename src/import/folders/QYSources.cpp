#include "import/folders/QYSources.h"

#include "import/ImportQuestions.h"
#include "import/QYImport.h"
#include "import/QYImportSession.h"
#include "import/folders/DirectoryObserver.h"

#include "library/QYTabrinoLibrary.h"

#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "sync/SyncDeviceId.h"

#include "model/SourceSchema.h"

#include "foundation/Clock.h"
#include "foundation/FileUtils.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

const QString kConfirmedKey = QStringLiteral("ObservedFoldersConfirmed");

QString normalized(const QString& path)
{
    return zqGetNormalizedPath(path).value_or(QString());
}

// What the confirmations of a library are kept under on this computer: the place of its package.
// (The library object's uid is new at every opening, so it cannot be the key.)
QString confirmationKey(const QYTabrinoLibrary& library)
{
    return zqGetNormalizedPath(library.fileURL()).value_or(library.fileURL());
}

} // namespace

std::shared_ptr<QYSources> QYSources::create(std::shared_ptr<Clock> clock)
{
    return std::shared_ptr<QYSources>(new QYSources(clock ? std::move(clock) : Clock::system()));
}

QYSources::QYSources(std::shared_ptr<Clock> clock) : m_clock(std::move(clock))
{
}

QYSources::~QYSources()
{
    detachOnDestruction();
    if (m_observer)
        m_observer->stopObservingDirectories();
}

void QYSources::removeObservers()
{
    if (m_observer)
        m_observer->stopObservingDirectories();
    m_observer.reset();
    MuraLogger::info(QStringLiteral("#source Stop observing all tracked folders."));
}

// --- Which sources ---

QStringList QYSources::confirmedSources(const QString& libraryKey)
{
    return UserDefaults::standard().value(kConfirmedKey).toMap().value(libraryKey).toStringList();
}

void QYSources::setConfirmed(const QString& libraryKey, const QString& sourceUID, bool confirmed)
{
    QVariantMap all = UserDefaults::standard().value(kConfirmedKey).toMap();
    QStringList uids = all.value(libraryKey).toStringList();
    uids.removeAll(sourceUID);
    if (confirmed)
        uids.append(sourceUID);
    all.insert(libraryKey, uids);
    UserDefaults::standard().setValue(kConfirmedKey, all);
    UserDefaults::standard().synchronize();
}

QList<SourceSchema*> QYSources::sourcesOfThisComputer() const
{
    QList<SourceSchema*> sources;
    const auto library = this->library();
    if (!library || !library->moc())
        return sources;
    const QStringList confirmed = confirmedSources(confirmationKey(*library));
    for (SourceSchema* source : SourceSchema::zqAllActiveWithMoc(library->moc().get()))
        if (confirmed.contains(source->uid()))
            sources.append(source);
    return sources;
}

QStringList QYSources::getSourceFilePaths() const
{
    QStringList paths;
    for (SourceSchema* source : sourcesOfThisComputer()) {
        const QString path = normalized(source->stringValue(attr::folderPath));
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    MuraLogger::info(QStringLiteral("#source Unique source paths: %1").arg(paths.size()));
    return paths;
}

// --- Starting and stopping ---

bool QYSources::startAll()
{
    MuraLogger::debug(QStringLiteral("#source Start observing all tracked folders."));
    std::weak_ptr<QYSources> weakSelf = weak_from_this();
    zqRunOnMainAsync([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->startUp();
    });
    return true;
}

bool QYSources::stopAll()
{
    MuraLogger::info(QStringLiteral("#source Stop observing all tracked folders."));
    if (m_observer)
        m_observer->stopObservingDirectories();
    return true;
}

void QYSources::startUp()
{
    const auto library = this->library();
    if (!library || !library->moc())
        return;
    // Records of this computer's id that were not made here are asked about first.
    const QStringList confirmed = confirmedSources(confirmationKey(*library));
    const auto questions = importQuestions();
    for (SourceSchema* source : SourceSchema::zqAllActiveWithMoc(library->moc().get())) {
        if (confirmed.contains(source->uid()))
            continue;
        const QString path = source->stringValue(attr::folderPath);
        if (questions && questions->confirmObservedFolder(path))
            setConfirmed(confirmationKey(*library), source->uid(), true);
        else
            MuraLogger::info(QStringLiteral("#source source ") + source->uid()
                             + QStringLiteral(" not confirmed here; not observed"));
    }
    const QList<SourceSchema*> sources = sourcesOfThisComputer();
    for (SourceSchema* source : sources) {
        // Records written before bookmarks were kept get one while their folder is there.
        const QString folder = source->stringValue(attr::folderPath);
        if (source->stringValue(attr::pattern).isEmpty() && !folder.isEmpty() && QFileInfo(folder).isDir()) {
            MuraLogger::info(QStringLiteral("#source Upgrade source to bookmark: ") + folder);
            if (const auto bookmark = zqFileSecureBookmarkData(QUrl::fromLocalFile(folder)))
                source->setValue(attr::pattern, QString::fromLatin1(bookmark->toBase64()));
        }
        // Resolves the folder once, for the rest of the run.
        (void)source->folderURL();
    }
    updateFileObservers();
    for (SourceSchema* source : sources)
        importSourceFolder(*source);
}

void QYSources::updateFileObservers()
{
    const QStringList paths = getSourceFilePaths();
    if (m_observer)
        m_observer->stopObservingDirectories();
    m_observer.reset();
    if (paths.isEmpty()) {
        MuraLogger::info(QStringLiteral("#source No source file paths to observe. Skipping observer setup."));
        return;
    }
    std::weak_ptr<QYSources> weakSelf = weak_from_this();
    m_observer = std::make_unique<DirectoryObserver>(m_clock, [weakSelf](const QStringList& reported) {
        if (const auto self = weakSelf.lock())
            self->handleReport(reported);
        else
            MuraLogger::warning(QStringLiteral("#source Failed to get library or moc in file observer callback."));
    });
    const auto library = this->library();
    if (!library || !library->moc())
        return;
    library->moc()->processPendingChanges();
    if (!library->moc()->zqSaveAndHandleError())
        MuraLogger::warning(QStringLiteral("#source the sources could not be saved"));
    m_observer->observeDirectories(paths);
}

// --- Reports ---

bool QYSources::isHiddenPath(const QString& path)
{
    if (path.size() < 3)
        return false;
    QString rest = path;
    for (int i = 0; i < 10; ++i) {
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
        const QString name = slash < 0 ? rest : rest.mid(slash + 1);
        if (name.isEmpty())
            return false;
        if (name.startsWith(QLatin1Char('.')))
            return true;
        if (slash < 0)
            return false;
        rest = rest.left(slash);
        if (rest.size() < 3)
            return false;
    }
    return false;
}

void QYSources::handleReport(const QStringList& reported)
{
    const auto library = this->library();
    if (!library || !library->moc()) {
        MuraLogger::warning(QStringLiteral("#source Failed to get library or moc in file observer callback."));
        return;
    }
    MuraLogger::info(QStringLiteral("#source File observer presents %1 files.").arg(reported.size()));
    QStringList paths;
    for (const QString& path : reported)
        if (!isHiddenPath(path))
            paths.append(path);
    if (paths.isEmpty())
        return;
    std::weak_ptr<QYSources> weakSelf = weak_from_this();
    m_clock->runAfter(reportDelay, [weakSelf, paths] {
        const auto self = weakSelf.lock();
        const auto library = self ? self->library() : nullptr;
        if (!library || !library->moc())
            return;
        NotificationCenter::defaultCenter().postValue(NOTIFICATION_willUpdateWatchedFoldersList, paths);
        // Each file goes to the source whose folder holds it most closely, and every source with
        // files gets its batch.
        const QList<SourceSchema*> sources = self->sourcesOfThisComputer();
        QHash<SourceSchema*, QList<QUrl>> files;
        QList<SourceSchema*> order;
        for (const QString& path : paths) {
            const QString file = normalized(path);
            if (file.isEmpty())
                continue;
            SourceSchema* best = nullptr;
            qsizetype bestLength = -1;
            for (SourceSchema* source : sources) {
                QString folder = normalized(source->stringValue(attr::folderPath));
                if (folder.isEmpty())
                    continue;
                if (!folder.endsWith(QLatin1Char('/')))
                    folder += QLatin1Char('/');
                if ((file + QLatin1Char('/')).startsWith(folder) && folder.size() > bestLength) {
                    best = source;
                    bestLength = folder.size();
                }
            }
            if (!best)
                continue;
            if (!files.contains(best))
                order.append(best);
            files[best].append(QUrl::fromLocalFile(path));
        }
        const auto module = self->m_import.lock();
        for (SourceSchema* source : std::as_const(order)) {
            MuraLogger::info(QStringLiteral("#source Importing files from source: ") + source->uid());
            if (!module)
                continue;
            auto session = std::make_shared<QYImportSession>();
            session->sourceID = source->uid();
            session->deleteAfterImport = source->flagValue(attr::deleteAfterImport).value_or(false);
            session->isManualMode = false;
            module->addImportWithUrls(files.value(source), session);
        }
    });
}

// --- Sources ---

void QYSources::newSource(const QString& folderPath)
{
    const auto library = this->library();
    if (!library || !library->moc())
        return;
    const QString path = zqGetNormalizedPath(folderPath).value_or(folderPath);
    auto* source = library->moc()->insertNewObject<SourceSchema>(QStringLiteral("SourceSchema"));
    if (!source)
        return;
    QString title = zqGetLastPathComponent(path).value_or(path);
    if (title.isEmpty())
        title = lc(QStringLiteral("source.new"));
    source->setValue(attr::title, title);
    source->setValue(attr::folderPath, path);
    if (const auto bookmark = zqFileSecureBookmarkData(QUrl::fromLocalFile(path)))
        source->setValue(attr::pattern, QString::fromLatin1(bookmark->toBase64()));
    source->setZqIsArchived(false);
    source->setValue(attr::deleteAfterImport, false);
    source->setValue(attr::active, true);
    if (!library->moc()->zqSaveAndHandleError())
        MuraLogger::warning(QStringLiteral("#source the new source could not be saved"));
    setConfirmed(confirmationKey(*library), source->uid(), true);
    importSourceFolder(*source);
    updateFileObservers();
}

bool QYSources::importSourceFolder(SourceSchema& source)
{
    const auto library = this->library();
    const QUrl folder = source.folderURL();
    if (folder.isEmpty() || !QFileInfo(folder.toLocalFile()).isDir()) {
        std::weak_ptr<QYSources> weakSelf = weak_from_this();
        zqRunOnMainAsync([weakSelf, uid = source.uid()] {
            if (const auto self = weakSelf.lock())
                self->askAboutMissingFolder(uid);
        });
        return false;
    }
    if (!library)
        return true;
    const auto module = m_import.lock();
    if (!module)
        return true;
    auto session = std::make_shared<QYImportSession>();
    session->sourceID = source.uid();
    session->deleteAfterImport = source.flagValue(attr::deleteAfterImport).value_or(false);
    session->isManualMode = false;
    module->addImportWithUrls({folder}, session);
    return true;
}

void QYSources::askAboutMissingFolder(const QString& sourceUID)
{
    const auto library = this->library();
    const auto questions = importQuestions();
    if (!library || !library->moc() || !questions)
        return;
    auto* source = BaseSchema::zqGetRecord<SourceSchema>(library->moc().get(), sourceUID);
    if (!source)
        return;
    QString path = zqFilePathFromAny(source->folderURL()).value_or(QString());
    if (path.isEmpty())
        path = lc(QStringLiteral("source.error.empty_path"));
    if (questions->askMissingFolder(path) == ImportQuestions::MissingFolderAnswer::removeTracker) {
        source->setZqIsDeleted(true);
        library->saveDocument();
    }
}
