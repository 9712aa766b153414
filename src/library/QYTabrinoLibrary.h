#pragma once

#include "library/DocumentReadError.h"
#include "library/DuplicateCache.h"
#include "library/LibraryParts.h"
#include "library/MainThreadReads.h"
#include "library/WebServerAssetSource.h"

#include "sync/SyncLibraryHost.h"

#include "model/AppWorkspace.h"
#include "model/LibraryServices.h"

#include "store/ManagedObjectContext.h"

#include "foundation/Result.h"
#include "foundation/ZqNotificationObserver.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DocumentSchema;
class LibraryOwner;
class LocalSchema;
class AssetWriteBatcher;
class LibraryInUseLock;
class OperationQueue;
class ProgressSource;
class SettingsSchema;
class SyncDataObserverCRDT;
class zqWebServer;

// One open library package: it opens the package with its per-device store and sync engine, stores
// document files in the package's asset store, answers duplicate queries, hands out reference
// numbers and serves the library's files over the local HTTP server. The modules and the window
// that work on it belong to the application's session above it (LibraryOwner), whose parts join
// this library's. What the opening builds is kept in its parts (LibraryParts), which closing and a
// failed opening take down again in reverse order. Used on the main thread; the server's threads
// and the sync engine's queues reach it through the interfaces it implements.
class QYTabrinoLibrary : public std::enable_shared_from_this<QYTabrinoLibrary>,
                         public SyncLibraryHost,
                         public WebServerAssetSource,
                         public LibraryServices::Library
{
public:
    struct Options
    {
        // The folder that holds the per-device folders; empty: <XDG data>/papyrant/data. The
        // temporary folders lie beside it, in "tmp".
        QString dataFolder;
    };

    // A new library object with its HTTP server started; it reads no package yet.
    static std::shared_ptr<QYTabrinoLibrary> create();
    static std::shared_ptr<QYTabrinoLibrary> create(Options options);
    ~QYTabrinoLibrary() override;
    QYTabrinoLibrary(const QYTabrinoLibrary&) = delete;
    QYTabrinoLibrary& operator=(const QYTabrinoLibrary&) = delete;

    // The library being opened or open; nothing between libraries (logged with "Debug" on).
    static std::shared_ptr<QYTabrinoLibrary> currentLibrary();
    // The same without the log line.
    static std::shared_ptr<QYTabrinoLibrary> currentLibraryQuietly();

    // --- Identity ---
    qint64 libInstanceCount() const { return m_libInstanceCount; }
    const QString& uid() const { return m_uid; }
    // "#lib <instance>.<uid>"
    QString logPrefix() const;
    QString fileURL() const { return m_fileURL; }
    QString displayName() const;

    // --- Opening ---
    // Opens the package; a failure with the error when it cannot. A failed opening leaves no
    // current library and takes down what it had set up. With `forceRebuild` the per-device folder
    // is deleted first, so the store is rebuilt from the package (the full resync).
    Result<void, DomainError> read(const QString& packagePath, const QString& typeName = QStringLiteral("library"),
                                   bool forceRebuild = false);
    bool isOpen() const { return m_moc != nullptr; }
    // What the library is made of now, in the order it was built.
    const LibraryParts& parts() const { return m_parts; }
    // A part of a higher layer that works on the open library (a module, the window): closing
    // takes it down with the library's own, in reverse order.
    void addPart(const QString& name, LibraryParts::TearDown tearDown) { m_parts.add(name, std::move(tearDown)); }
    // The session above the library, told when the first read has been applied and asked to commit
    // the window's editing before every save. Held weakly.
    void setOwner(std::weak_ptr<LibraryOwner> owner) { m_owner = std::move(owner); }

    // --- Saving and closing ---
    // Commits the owner's editing, then saves the main context.
    void saveDocument();
    // The final save, then every part taken down in reverse order.
    void close();
    // How long closing waits for a running import or sync read before it says so in the log.
    static constexpr int kSlowFinishMs = 30'000;
    // Drops the queued operations and waits for the running one to end, however long it takes: it
    // works with the library's parts, which are taken down after this. The log says so once the
    // wait passes `slowAfterMs`. Imports and sync reads hop to the main thread, so the main loop
    // keeps turning meanwhile.
    static void letQueueFinish(OperationQueue& queue, const QString& what, int slowAfterMs = kSlowFinishMs);
    bool hasUnsavedChanges() const { return m_changeCount > 0; }
    void updateChangeCount() { ++m_changeCount; }

    // --- Settings, currency ---
    SettingsSchema* settingsShare() override;
    LocalSchema* settingsLocal() override;
    QString currency() const override;
    QVariantList supportedCurrencies() const;

    // --- Reference numbers ---
    QString nextReferenceNumber() const;
    void updateNextReferenceNumber();
    // Told before (true) and after (false) every change of the next reference number.
    int addReferenceNumberObserver(std::function<void(bool willChange)> observer);
    void removeReferenceNumberObserver(int token);

    // --- Assets ---
    // Stores the bytes as an asset file of this computer and returns its reference once the file
    // is on disk; nothing when storing failed (logged). Any thread.
    [[nodiscard]] std::optional<QString> assetStoreLocally(const QByteArray& data, const QString& name,
                                                           const QString& type,
                                                           const QString& currentAssetUrl) override;
    // The same with the write off the main thread; `done` runs on the main thread.
    void assetStoreLocallyAsync(const QByteArray& data, const QString& name, const QString& type,
                                const QString& currentAssetUrl,
                                std::function<void(std::optional<QString>)> done) override;
    // The file an asset reference names inside the package (it need not exist); nothing when the
    // reference does not parse or names no place of the package.
    std::optional<QString> fileUrlForAssetUrl(const QString& assetUrl) const;
    QString filesFolderPath() const override;
    QString extForStorage() const override;
    // Moves on each step of the asynchronous asset store: a store taken on the main thread, a file
    // written. Waits for a store watch it, as they all queue in the same places.
    ProgressSource& assetStoreProgress();

    // The library's temporary folder outside the package, created when missing.
    std::optional<QString> getTmpFolder() const;
    // <temporary folder>/<client id>/<index>: copies of different computers' files never meet.
    std::optional<QString> createTmpFolder(const QString& clientId, qint64 index) const;
    // A copy of the document's PDF (original file) in the temporary folder, made when missing;
    // nothing when the document has no such file or the copy could not be written.
    std::optional<QString> zqAssetOpenInFinder(DocumentSchema& doc) const;
    std::optional<QString> zqAssetOriginalOpenInFinder(DocumentSchema& doc) const;
    void zqAssetOpenInFinderWithDoc(DocumentSchema& doc) const;
    void zqAssetOriginalOpenInFinderWithDoc(DocumentSchema& doc) const;
    void removeTmpFolder() const;

    // --- Sync ---
    void triggerSyncWindowActive();
    void doSync();
    // Closes the library and opens it again with a rebuilt per-device store.
    void doSyncFull();
    std::atomic<qint64> windowActiveCount{0};
    std::atomic<qint64> opCount{0};
    // Set by the full resync; the package is reopened once this object is gone.
    QString reopenLibraryAt;

    // --- Parts ---
    const std::shared_ptr<SyncDataObserverCRDT>& sync() const { return m_sync; }
    // The same from any thread.
    std::shared_ptr<SyncDataObserverCRDT> syncEngine() const;
    const ManagedObjectContextPtr& moc() const { return m_moc; }
    const AppWorkspacePtr& workspace() const { return m_workspace; }
    DuplicateCache& duplicatesCache() { return m_duplicatesCache; }
    zqWebServer* webserver() const { return m_webserver.get(); }
    int webserverPort() const override;
    // The address of a document's file on the local server (with the server's token).
    QString assetURL(const QString& uid, bool original) const override;
    const Options& options() const { return m_options; }

    // --- SyncLibraryHost ---
    QString packagePath() const override { return m_fileURL; }
    ManagedObjectContextPtr mainContext() const override { return m_moc; }
    void updateChangeCountCleared() override { m_changeCount = 0; }
    std::optional<std::weak_ptr<const void>> hostLifetime() const override { return weak_from_this(); }
    void migrateSettings() override;
    void finishLoading() override;
    void readSettingsForMigration() override;
    void duplicatesFillCache(ManagedObjectContext& moc) override;
    void setDuplicate(const QString& assetUrl, const QString& uid) override;
    void replaceDuplicate(const QString& oldAssetUrl, const QString& newAssetUrl, const QString& uid) override;
    void removeDuplicates(const QString& uid) override;

    // --- WebServerAssetSource (server threads) ---
    Asset assetForUID(const QString& uid, bool original) override;

private:
    explicit QYTabrinoLibrary(Options options);

    // Takes the in-use lock of this computer's folder of the library (refused while another
    // process has the library open) and adds it to the parts.
    Result<void, DomainError> holdPerDeviceFolder();
    Result<void, DomainError> openStore(bool forceRebuild);
    void observeDocumentNotifications();
    void save();
    void handleFirstSyncCompleted();
    std::optional<QString> temporaryCopy(DocumentSchema& doc, bool original) const;
    void notifyReferenceNumber(bool willChange);
    void setSyncEngine(std::shared_ptr<SyncDataObserverCRDT> engine);
    template <class Record>
    Record* cachedSettings(Record*& cache, const QString& missingText);

    Options m_options;
    mutable std::mutex m_syncLock; // m_sync is read by stores on other threads
    std::shared_ptr<SyncDataObserverCRDT> m_sync;
    const qint64 m_libInstanceCount;
    DuplicateCache m_duplicatesCache;
    SettingsSchema* m_shared = nullptr;
    LocalSchema* m_local = nullptr;
    ManagedObjectContextPtr m_moc;
    AppWorkspacePtr m_workspace;
    QString m_uid;
    std::weak_ptr<LibraryOwner> m_owner;
    std::unique_ptr<zqWebServer> m_webserver;
    std::unique_ptr<LibraryInUseLock> m_inUse; // while the library is open
    ZqNotificationObserver m_n;
    QList<int> m_centreTokens; // NotificationCenter registrations of the library itself

    QString m_fileURL;
    // The previous generation's settings, read on the sync queue for the migration on the main
    // thread; no reading once the library is known to be migrated.
    std::mutex m_oldSettingsLock;
    std::optional<QVariantMap> m_oldSettings;
    std::atomic<bool> m_settingsMigrated{false};
    QString m_workspaceId; // of the package once its identity has been read
    qint64 m_changeCount = 0;
    MainThreadReads m_mainReads;
    std::unique_ptr<AssetWriteBatcher> m_assetWrites;
    QList<QPair<int, std::function<void(bool)>>> m_referenceObservers;
    int m_nextObserverToken = 1;
    LibraryParts m_parts; // last: taken down before the fields it refers to go
};

using QYTabrinoLibraryPtr = std::shared_ptr<QYTabrinoLibrary>;
