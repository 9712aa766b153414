#include "library/QYTabrinoLibrary.h"

#include "library/AssetWriteBatcher.h"
#include "library/LibraryCurrencies.h"
#include "library/LibraryInUseLock.h"
#include "library/LibraryShell.h"
#include "library/LibraryTemplates.h"
#include "library/NewLibraryCreator.h"
#include "library/QYLibraryController.h"
#include "library/ReferenceNumbers.h"
#include "library/zqWebServer.h"

#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncDataObserverCRDT.h"

#include "model/DocumentSchema.h"
#include "model/LocalSchema.h"
#include "model/ModelStore.h"
#include "model/SettingsMigration.h"
#include "model/SettingsSchema.h"

#include "store/AttributeDescription.h"
#include "store/ManagedObjectContext.h"
#include "store/Predicate.h"

#include "foundation/AppInfo.h"
#include "foundation/Identifiers.h"
#include "foundation/Localization.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"
#include "foundation/OperationQueue.h"
#include "foundation/ProgressSource.h"
#include "foundation/UserDefaults.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// Process-wide: the serial number of the next library object, and the library being opened or
// open. Both are written on the main thread only.
qint64 libraryInstanceCounter = 0;
std::weak_ptr<QYTabrinoLibrary>& weakCurrentLibrary()
{
    static std::weak_ptr<QYTabrinoLibrary> library;
    return library;
}

} // namespace

void scheduleLibraryReopen(const QString& packagePath);

// Set by the opening and cleared when the library's parts are taken down.
void setCurrentLibraryReference(const std::shared_ptr<QYTabrinoLibrary>& library)
{
    weakCurrentLibrary() = library;
}

QYTabrinoLibrary::QYTabrinoLibrary(Options options)
    : m_options(std::move(options)),
      m_libInstanceCount(libraryInstanceCounter++),
      m_workspace(std::make_shared<AppWorkspace>()),
      m_uid(zqUUID().left(20)),
      m_assetWrites(std::make_unique<AssetWriteBatcher>())
{
    MuraLogger::info(QStringLiteral("#lib init ") + QString::number(m_libInstanceCount) + QLatin1Char('.') + m_uid);
}

std::shared_ptr<QYTabrinoLibrary> QYTabrinoLibrary::create()
{
    return create(Options());
}

std::shared_ptr<QYTabrinoLibrary> QYTabrinoLibrary::create(Options options)
{
    std::shared_ptr<QYTabrinoLibrary> library(new QYTabrinoLibrary(std::move(options)));
    // The server holds the library weakly, so it can only be made once the object is shared. It
    // is the first part: it goes last.
    QYTabrinoLibrary& self = *library;
    self.m_webserver = std::make_unique<zqWebServer>(
        std::weak_ptr<WebServerAssetSource>(std::static_pointer_cast<WebServerAssetSource>(library)));
    self.m_parts.add(QStringLiteral("local server"), [&self] {
        // Requests waiting for the main thread are released first.
        self.m_mainReads.cancelAll();
        if (self.m_webserver && self.m_webserver->port() > 0)
            self.m_webserver->stop();
        self.m_webserver.reset();
    });
    return library;
}

QYTabrinoLibrary::~QYTabrinoLibrary()
{
    MuraLogger::info(QStringLiteral("#lib #open deinit ") + QString::number(m_libInstanceCount) + QLatin1Char('.')
                     + m_uid);
    // The sync engine may outlive this object in its read operations: it must be detached first.
    if (isOpen())
        close();
    m_parts.tearDown();
    if (!reopenLibraryAt.isEmpty())
        scheduleLibraryReopen(reopenLibraryAt);
}

std::shared_ptr<QYTabrinoLibrary> QYTabrinoLibrary::currentLibraryQuietly()
{
    return weakCurrentLibrary().lock();
}

std::shared_ptr<QYTabrinoLibrary> QYTabrinoLibrary::currentLibrary()
{
    auto library = weakCurrentLibrary().lock();
    if (!library && zqIsDebug())
        MuraLogger::warning(QStringLiteral("#lib nil currentLibrary"));
    return library;
}

QString QYTabrinoLibrary::logPrefix() const
{
    return QStringLiteral("#lib ") + QString::number(m_libInstanceCount) + QLatin1Char('.') + m_uid;
}

QString QYTabrinoLibrary::displayName() const
{
    if (m_fileURL.isEmpty())
        return QStringLiteral("Papyrant");
    return QFileInfo(m_fileURL).completeBaseName();
}

// --- Saving ---

void QYTabrinoLibrary::saveDocument()
{
    save();
}

void QYTabrinoLibrary::save()
{
    if (const auto owner = m_owner.lock(); owner && !owner->commitEditing())
        MuraLogger::error(QStringLiteral("QYTabrinoLibrary: save(_:) unable to commit editing before saving"));
    if (m_moc) {
        m_moc->performAndWait([this] {
            m_moc->processPendingChanges();
            m_moc->zqSaveAndHandleError();
        });
    }
    m_changeCount = 0;
}

// --- Settings and currency ---

// The settings record, fetched or made on first use and kept until closing.
template <class Record>
Record* QYTabrinoLibrary::cachedSettings(Record*& cache, const QString& missingText)
{
    if (cache)
        return cache;
    if (m_moc) {
        cache = Record::zqSingleton(m_moc.get());
        return cache;
    }
    MuraLogger::warning(logPrefix() + missingText);
    return nullptr;
}

SettingsSchema* QYTabrinoLibrary::settingsShare()
{
    return cachedSettings(m_shared, QStringLiteral(" settingsShare nil"));
}

LocalSchema* QYTabrinoLibrary::settingsLocal()
{
    return cachedSettings(m_local, QStringLiteral(" settingsLocal nil"));
}

QString QYTabrinoLibrary::currency() const
{
    if (!m_moc)
        return QStringLiteral("USD");
    const QVariant value = m_moc->userInfoValue(QStringLiteral("workspace"));
    const auto workspace = value.value<AppWorkspacePtr>();
    if (!workspace)
        return QStringLiteral("USD");
    return workspace->defaultCurrency();
}

QVariantList QYTabrinoLibrary::supportedCurrencies() const
{
    return LibraryCurrencies::supportedCurrencies(m_moc.get(), currency());
}

// --- Reference numbers ---

QString QYTabrinoLibrary::nextReferenceNumber() const
{
    return ReferenceNumbers::nextReferenceNumber(m_moc ? const_cast<QYTabrinoLibrary*>(this)->settingsShare()
                                                       : nullptr);
}

void QYTabrinoLibrary::updateNextReferenceNumber()
{
    notifyReferenceNumber(true);
    SettingsSchema* settings = m_moc ? settingsShare() : nullptr;
    ReferenceNumbers::advance(settings, [this] {
        if (m_moc)
            m_moc->zqSaveAndHandleError();
    });
    notifyReferenceNumber(false);
}

int QYTabrinoLibrary::addReferenceNumberObserver(std::function<void(bool)> observer)
{
    const int token = m_nextObserverToken++;
    m_referenceObservers.append({token, std::move(observer)});
    return token;
}

void QYTabrinoLibrary::removeReferenceNumberObserver(int token)
{
    m_referenceObservers.removeIf([token](const auto& entry) { return entry.first == token; });
}

void QYTabrinoLibrary::notifyReferenceNumber(bool willChange)
{
    const auto observers = m_referenceObservers;
    for (const auto& entry : observers)
        entry.second(willChange);
}

// --- Documents ---

void QYTabrinoLibrary::handleFirstSyncCompleted()
{
    if (m_moc) {
        const QList<ManagedObject*> busy = m_moc->zqFetch(QString::fromUtf16(DocumentSchema::kEntityName),
                                                          Predicate::parse(QStringLiteral("busy == TRUE")));
        if (!busy.isEmpty()) {
            m_moc->performAndWait([&] {
                for (ManagedObject* document : busy)
                    document->setValue(attr::busy, false);
            });
            m_moc->zqSaveAndHandleError();
        }
    }
    MuraLogger::info(logPrefix() + QStringLiteral(" did finish first sync"));
}

// --- Sync ---

void QYTabrinoLibrary::triggerSyncWindowActive()
{
    // The first activation is the window appearing; the opening has started a sync already. The
    // debug switch "SyncIgnoreWindowActive" (read at every activation) leaves the trigger out.
    const bool ignored = UserDefaults::standard().boolForKey(QStringLiteral("SyncIgnoreWindowActive"));
    if (windowActiveCount++ > 0 && m_sync && !ignored)
        m_sync->triggerSyncImmediate(QStringLiteral("Window active"));
}

void QYTabrinoLibrary::doSync()
{
    if (m_sync)
        m_sync->triggerSyncImmediate(QStringLiteral("Menu"));
}

void QYTabrinoLibrary::doSyncFull()
{
    reopenLibraryAt = m_fileURL;
    close();
    // The controller lets go of the closed library once this call has returned; its destruction
    // schedules the reopening.
    zqRunOnMainAsync([weak = weak_from_this()] {
        auto self = weak.lock();
        QYLibraryController* controller = QYLibraryController::sharedController();
        if (self && controller)
            controller->releaseDocument(self.get());
    });
}

void QYTabrinoLibrary::readSettingsForMigration()
{
    if (m_settingsMigrated.load())
        return;
    auto read = SettingsMigration::readOldSettings(m_fileURL);
    std::lock_guard lock(m_oldSettingsLock);
    m_oldSettings = std::move(read);
}

void QYTabrinoLibrary::migrateSettings()
{
    // A library converted from the previous generation takes over its old settings once.
    if (m_moc) {
        std::optional<QVariantMap> oldSettings;
        {
            std::lock_guard lock(m_oldSettingsLock);
            oldSettings = std::exchange(m_oldSettings, std::nullopt);
        }
        SettingsMigration migration(UserDefaults::standard(), QDateTime::currentDateTimeUtc());
        if (migration.migrateSettings(settingsShare(), settingsLocal(), m_fileURL, oldSettings))
            writeLibraryReadme(m_fileURL);
        if (SettingsSchema* settings = settingsShare();
            settings && settings->flagValue(QStringLiteral("sDidMigrateFromPlist")).value_or(false))
            m_settingsMigrated = true;
    }
    // Templates written in the form earlier versions stored are stored in the current form once.
    SettingsSchema* settings = m_moc ? settingsShare() : nullptr;
    if (settings && rewriteStoredTemplates(*settings) > 0) {
        MuraLogger::info(QStringLiteral("#lib templates rewritten in the current stored form"));
        m_moc->zqSaveAndHandleError();
    }
}

void QYTabrinoLibrary::finishLoading()
{
    if (const auto owner = m_owner.lock())
        owner->loadingFinished();
}

void QYTabrinoLibrary::duplicatesFillCache(ManagedObjectContext& moc)
{
    QList<DuplicateCache::Entry> entries;
    moc.performAndWait([&] {
        // Only the three values are read, without an object for each document of the library.
        const auto documents = moc.executeValuesFetch(
            FetchRequest(QString::fromUtf16(DocumentSchema::kEntityName), Predicate::parse(kNotDeletedPredicate)),
            {attr::uid, attr::asset, attr::assetOriginal});
        if (!documents) {
            ManagedObjectContext::handleError(documents.error());
            return;
        }
        const auto text = [](const QVariant& v) { return AttributeDescription::textOf(v); };
        entries.reserve(documents->size());
        for (const QVector<QVariant>& values : *documents) {
            QString uid = text(values[0]);
            if (uid.isEmpty()) {
                MuraLogger::warning(QStringLiteral("Document without UID found, still adding with random UID"));
                uid = zqUUID();
            }
            entries.append({uid, text(values[1]), text(values[2])});
        }
    });
    m_duplicatesCache.duplicatesFillCache(entries);
}

void QYTabrinoLibrary::setDuplicate(const QString& assetUrl, const QString& uid)
{
    m_duplicatesCache.setDuplicate(assetUrl, uid);
}

void QYTabrinoLibrary::replaceDuplicate(const QString& oldAssetUrl, const QString& newAssetUrl, const QString& uid)
{
    m_duplicatesCache.replaceDuplicate(oldAssetUrl, newAssetUrl, uid);
}

void QYTabrinoLibrary::removeDuplicates(const QString& uid)
{
    m_duplicatesCache.removeDuplicates(uid);
}

// --- Local server ---

int QYTabrinoLibrary::webserverPort() const
{
    return m_webserver && m_webserver->port() > 0 ? static_cast<int>(m_webserver->port()) : 0;
}

QString QYTabrinoLibrary::assetURL(const QString& uid, bool original) const
{
    return zqWebServer::assetURL(m_webserver.get(), uid, original);
}

WebServerAssetSource::Asset QYTabrinoLibrary::assetForUID(const QString& uid, bool original)
{
    // The lookup runs on the main thread, where the main context lives; the result is shared so
    // that a lookup the server gave up on can still finish safely.
    auto result = std::make_shared<Asset>();
    result->status = Status::NoContext;
    std::weak_ptr<QYTabrinoLibrary> weak = weak_from_this();
    const bool answered = m_mainReads.run([weak, uid, original, result] {
        auto library = weak.lock();
        if (!library || !library->m_moc)
            return;
        DocumentSchema* document = BaseSchema::zqGetRecord<DocumentSchema>(library->m_moc.get(), uid);
        if (!document) {
            result->status = Status::DocumentNotFound;
            return;
        }
        const QString reference = original ? document->zqAssetOriginal() : document->zqAsset();
        const auto info = assetInfoFromAssetUrl(reference.isEmpty() ? std::nullopt : std::optional<QString>(reference));
        const auto path = info ? library->fileUrlForAssetUrl(reference) : std::nullopt;
        if (!path) {
            result->status = Status::AssetNotFound;
            return;
        }
        result->status = Status::Found;
        result->filePath = *path;
        result->mimeType = info->type;
    });
    if (!answered)
        return Asset{Status::NoContext, {}, {}};
    return *result;
}
