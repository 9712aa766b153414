#include "sync/SyncOperation.h"

#include "model/AttributeKeys.h"
#include "sync/SyncFixedRecords.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncLaterLocalValues.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncRemoteReader.h"
#include "sync/SyncStatusHolder.h"

#include "model/ModelStore.h"
#include "model/SettingsSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QLocale>

namespace {

// Whether the merge touched the shared settings, whose currency is the library's default.
// `inserted`: the context's insertedObjects().
bool changesSettings(const ManagedObjectContext& context, const QList<ManagedObject*>& inserted)
{
    const QString settings = QString::fromUtf16(SettingsSchema::kEntityName);
    for (const QList<ManagedObject*>& objects : {inserted, context.updatedObjects()})
        for (const ManagedObject* object : objects)
            if (object->entityName() == settings)
                return true;
    return false;
}

} // namespace

SyncOperation::SyncOperation(SyncOperationParts parts) : m_parts(std::move(parts)), m_uid(zqUUID().left(6))
{
    m_syncReadOperationCount = m_parts.number;
    XLogAssert(m_parts.host.mainContext() != nullptr, QStringLiteral("Library MOC is nil"));
    MuraLogger::debug(QStringLiteral("#op init ") + QString::number(m_syncReadOperationCount) + QLatin1Char('.')
                      + m_uid);
}

void SyncOperation::main()
{
    MuraLogger::debug(QStringLiteral("#op main ") + QString::number(m_syncReadOperationCount) + QLatin1Char('.')
                      + m_uid);
    m_startedAt = QDateTime::currentDateTimeUtc();
    SyncReadPass& readPass = *m_parts.readPass;
    const ManagedObjectContextPtr moc = m_parts.host.mainContext();
    if (!moc) {
        MuraLogger::warning(QStringLiteral("Error: Parent NSManagedObjectContext is nil in ") + m_uid);
        return;
    }
    const ManagedObjectContextPtr child = moc->zqPrivateMOC();
    child->setChangeOrigin(ChangeOrigin::Merge);
    const bool fresh = readPass.freshBuild();

    // Another computer writing as this one's client: this pass reads that client already.
    m_parts.outbox.lookForAnotherWriter();
    SyncReadResult result;
    child->performAndWait([&] { result = readPass.applyRemoteChanges(*child); });
    if (!result.ran)
        return;
    m_damagedFiles = result.damagedFiles;

    bool saved = true;
    bool settingsChanged = false;
    SyncFixedRecords fixed(m_parts.status.localClientId());
    const auto handOver = [&] {
        if (!child->hasChanges())
            return;
        child->processPendingChanges();
        // A rebuild's pass holds every record of the library: they are listed once for both.
        const QList<ManagedObject*> inserted = child->insertedObjects();
        settingsChanged = changesSettings(*child, inserted);
        // The main context may have made one of these meanwhile: they join it on its queue below.
        fixed.takeOut(*child, inserted);
        // What this computer changed meanwhile stays; the main context is held, so nothing changes
        // between this look and the save.
        if (!fresh)
            SyncLaterLocalValues(m_parts.history, m_parts.status.localClientId())
                .keepIn(*child, *moc, result.beatenKeys);
        ++m_parts.remoteChangesMode;
        // A fresh build writes every record of the library, which no window has loaded yet: they
        // go straight into the store instead of through the main context, which would hold and
        // report each of them. The windows are told to reload below.
        StoreResult<void> save = fresh ? child->saveDirectlyToStore() : child->save();
        if (fresh && !save && save.error().code == StoreError::Code::InvalidRequest) {
            // Refused, nothing written: it touched a record the main context made and has not
            // saved yet, so the changes take the usual way.
            MuraLogger::info(QStringLiteral("#sync #read Fresh build saves through the main context: ")
                             + save.error().description);
            save = child->save();
        }
        saved = save.ok();
        --m_parts.remoteChangesMode;
        if (!saved)
            MuraLogger::warning(QStringLiteral("Error ") + m_uid + QStringLiteral(" saving privateMoc: ")
                                + save.error().description);
    };
    // A fresh build writes past the main context (below), which must not wait for it; any other
    // pass hands its records over with the main context held.
    if (fresh)
        child->performAndWait(handOver);
    else
        moc->performAndWait([&] { child->performAndWait(handOver); });
    if (saved) {
        moc->performAndWait([&] {
            fixed.handOver(*moc, m_parts.history);
            const auto save = moc->save();
            saved = save.ok();
            if (saved)
                fixed.readBack(*moc);
            if (!saved)
                ManagedObjectContext::handleError(save.error());
        });
    }
    m_saved = saved;
    if (saved) {
        m_parts.status.update([&](SyncStatus& status) {
            result.positions->commitTo(status);
            status.pendingChanges = result.pendingChanges;
            status.missingIndexes = result.missingIndexes;
        });
        if (fresh) {
            MuraLogger::info(QStringLiteral("#sync #read 🐝 Fresh build - finished!"));
            readPass.setFreshBuildDone();
            zqRunOnMainAsync([] {
                NotificationCenter& center = NotificationCenter::defaultCenter();
                for (const QString& name : {NOTIFICATION_shouldUpdateTree, NOTIFICATION_shouldUpdateBadge,
                                            NOTIFICATION_shouldCheckDocumentCount, NOTIFICATION_shouldUpdateView})
                    center.post(name);
            });
        }
    } else {
        // The merged versions never reached the store; the same files are read again next time,
        // and they must meet the versions the store holds.
        m_parts.history.clear();
    }
    m_parts.status.save();
    m_parts.outbox.publishReady();
    // The host is asked only while it lives: this operation keeps the read pass alive, so the
    // pass says nothing of the library, which may have closed meanwhile.
    std::weak_ptr<const void> lifetime = m_parts.readPass;
    const std::optional<std::weak_ptr<const void>> hostLifetime = m_parts.host.hostLifetime();
    // Both held while the host is asked; empty when either is gone.
    const auto hostIsAlive = [lifetime, hostLifetime] {
        std::pair held{lifetime.lock(), hostLifetime ? hostLifetime->lock() : std::shared_ptr<const void>()};
        if (!held.first || (hostLifetime && !held.second))
            held = {};
        return held;
    };
    zqRunOnMainAsync([hostIsAlive, host = &m_parts.host] {
        // Held across the call: a temporary in the condition would let the library go before it.
        if (const auto held = hostIsAlive(); held.first)
            host->updateChangeCountCleared();
    });
    MuraLogger::debug(QStringLiteral("#op task done ") + QString::number(m_syncReadOperationCount) + QLatin1Char('.')
                      + m_uid);
    if (fresh || m_syncReadOperationCount <= 0) {
        if (auto held = hostIsAlive(); held.first) {
            m_parts.host.readSettingsForMigration();
            // The library may have been let go meanwhile: this hold may be its last, and a library
            // ends on the main thread, never on this queue's.
            zqRunOnMainAsync([done = std::move(held)] {});
        }
        zqRunOnMainSync([this, hostIsAlive] {
            if (const auto held = hostIsAlive(); held.first)
                finishLoading();
        });
    } else if (saved && settingsChanged)
        // Another computer changed the library's settings: new documents take its currency now.
        zqRunOnMainSync([this, hostIsAlive] {
            if (const auto held = hostIsAlive(); held.first)
                applyDefaultCurrency();
        });
}

void SyncOperation::finishLoading()
{
    SyncLibraryHost& host = m_parts.host;
    host.migrateSettings();
    if (!applyDefaultCurrency())
        return;
    MuraLogger::debug(QStringLiteral("#op finish loading ") + QString::number(m_syncReadOperationCount)
                      + QLatin1Char('.') + m_uid);
    host.finishLoading();
}

bool SyncOperation::applyDefaultCurrency()
{
    const ManagedObjectContextPtr moc = m_parts.host.mainContext();
    if (!moc)
        return false;
    QString currency;
    if (auto* settings =
            BaseSchema::zqGetRecordForce<SettingsSchema>(moc.get(), QString::fromUtf16(SettingsSchema::kSingletonUid)))
        currency = settings->stringValue(attr::sCurrency);
    if (currency.isEmpty()) {
        currency = QLocale().currencySymbol(QLocale::CurrencyIsoCode);
        if (currency.isEmpty())
            currency = QStringLiteral("USD");
        MuraLogger::warning(QStringLiteral("Error: settings currency is empty, should be set by now! Fallback to ")
                            + currency);
    }
    if (const AppWorkspacePtr workspace = workspaceOf(moc.get()))
        workspace->setDefaultCurrency(currency);
    return true;
}
