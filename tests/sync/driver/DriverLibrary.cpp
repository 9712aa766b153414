#include "DriverLibrary.h"

#include "support/MainLoop.h"

#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncInfoFile.h"
#include "sync/SyncInitialTransaction.h"
#include "sync/SyncOperation.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncTransactionStore.h"

#include "model/LocalSchema.h"
#include "model/ModelStore.h"
#include "model/SettingsMigration.h"
#include "model/SettingsSchema.h"

#include "foundation/FileUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UserDefaults.h"
#include "foundation/XLogThrowException.h"

#include "store/StoreSetup.h"

#include <QDir>
#include <QElapsedTimer>

DriverLibrary::DriverLibrary(QString packagePath, QString dataFolder)
    : m_packagePath(std::move(packagePath)),
      m_dataFolder(std::move(dataFolder)),
      m_workspace(std::make_shared<AppWorkspace>())
{
    m_readObserver = NotificationCenter::defaultCenter().addObserver(zqInstanceUID(), nullptr,
                                                                     [this](const Notification&) { ++m_readsEnded; });
}

DriverLibrary::~DriverLibrary()
{
    close();
    NotificationCenter::defaultCenter().removeObserver(m_readObserver);
}

bool DriverLibrary::createPackage(const QString& packagePath, QString* error)
{
    if (!QDir().mkpath(packagePath)) {
        *error = QStringLiteral("cannot create ") + packagePath;
        return false;
    }
    const QString workspaceId = zqUUID();
    const QString creatorId = zqUUID();
    if (!writeNewInfoFile(infoFileURL(packagePath), workspaceId, creatorId, syncDeviceId())) {
        *error = QStringLiteral("cannot write the identity file");
        return false;
    }
    const QVariantList changes{QVariantMap{
        {QStringLiteral("_id"), QString::fromUtf16(SettingsSchema::kSingletonUid)},
        {QStringLiteral("_type"), QStringLiteral("settings")},
        {QStringLiteral("title"), QStringLiteral("Shared settings")},
        {QStringLiteral("sCurrency"), QStringLiteral("EUR")},
    }};
    if (!transactionWriteInitalChanges(packagePath, workspaceId, creatorId, changes)) {
        *error = QStringLiteral("cannot write the first transaction");
        return false;
    }
    return true;
}

void DriverLibrary::migrateSettings()
{
    // Only a converted library holds a settings file; other packages get no settings records here.
    if (!m_moc || !zqIsReadableFile(m_packagePath + QStringLiteral("/Settings.plist")))
        return;
    SettingsMigration migration(UserDefaults::standard(), QDateTime::currentDateTimeUtc());
    (void)migration.migrateSettings(SettingsSchema::zqSingleton(m_moc.get()), LocalSchema::zqSingleton(m_moc.get()),
                                    m_packagePath);
}

bool DriverLibrary::open(QString* error, int waitMs)
{
    for (const bool rebuild : {false, true}) {
        // A cloud folder delivers files in any order: the transactions may be there before the
        // package's identity. The engine refuses such a package; it is opened once the identity is in.
        std::optional<QString> refused;
        QElapsedTimer sinceTry;
        const bool built = testsupport::pumpUntil(
            [&] {
                if (sinceTry.isValid() && sinceTry.elapsed() < 250)
                    return false;
                sinceTry.start();
                try {
                    m_engine = SyncDataObserverCRDT::create(*this, rebuild, m_dataFolder);
                    return true;
                } catch (const XLogThrowException& e) {
                    refused = e.message();
                    return !syncPackageAwaitsIdentity(m_packagePath);
                }
            },
            waitMs);
        if (!built || !m_engine) {
            *error = refused.value_or(QStringLiteral("the package did not become complete"));
            return false;
        }
        try {
            m_moc = setupStore(m_engine->localDatabaseUrl(), m_workspace, ManagedObjectModel::sourceBundlePath());
        } catch (const CoreDataError&) {
            m_moc.reset();
            continue;
        } catch (const XLogThrowException& e) {
            *error = e.message();
            return false;
        }
        break;
    }
    if (!m_moc) {
        *error = QStringLiteral("the store cannot be opened");
        return false;
    }
    m_engine->addObservers();
    return true;
}

void DriverLibrary::close()
{
    if (!m_engine)
        return;
    m_engine->stop();
    // Reads and writes already queued still end; they may hop to this thread.
    testsupport::pumpUntil(
        [this] { return m_engine->syncQueue().operationCount() == 0 && m_engine->queue().operationCount() == 0; });
    m_engine.reset();
    m_moc.reset();
}

bool DriverLibrary::readPass(int timeoutMs)
{
    auto operation = std::make_shared<SyncOperation>(m_engine->readOperationParts());
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_engine->syncQueue().addOperation([operation, done] {
        operation->main();
        *done = true;
    });
    return testsupport::pumpUntil([&] { return done->load(); }, timeoutMs);
}

bool DriverLibrary::everythingRead() const
{
    const SyncStatus status = m_engine->statusCopy();
    if (!status.pendingChanges.isEmpty())
        return false;
    const SyncTransactionStore& store = m_engine->transactionStore();
    const QStringList clients = store.clientIds();
    for (const QString& client : clients) {
        if (client == status.localClientId)
            continue;
        const QList<qint64> indexes = store.transactionIndexes(client);
        if (!indexes.isEmpty() && status.readPosition(client) <= indexes.last())
            return false;
    }
    return true;
}

bool DriverLibrary::readAll(int maxPasses, int timeoutMs)
{
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (!readPass(timeoutMs))
            return false;
        if (everythingRead())
            return true;
    }
    return false;
}

bool DriverLibrary::waitForWrites(int timeoutMs)
{
    return testsupport::pumpUntil(
        [this] { return m_engine->outbox().readyCount() == 0 && m_engine->queue().operationCount() == 0; }, timeoutMs);
}
