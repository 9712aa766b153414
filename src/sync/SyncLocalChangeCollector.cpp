#include "sync/SyncLocalChangeCollector.h"

#include "model/AttributeKeys.h"
#include "sync/SyncChangeRecord.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncJsonChangeSet.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncNameMaps.h"
#include "sync/SyncOutbox.h"
#include "sync/SyncStatusHolder.h"
#include "sync/SyncTransaction.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"

#include "foundation/DateUtils.h"
#include "foundation/Identifiers.h"
#include "foundation/MainThread.h"
#include "foundation/MuraLogger.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Notifications.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <array>

namespace {

// Compared with the key a change record would carry.
bool isNeverSent(const QString& name)
{
    static const std::array<QStringView, 8> kKeys = {u"syncHistory_", u"syncTime_", u"uid",     u"statusCode",
                                                     u"documents",    u"document",  u"updated", u"source"};
    for (const QStringView key : kKeys)
        if (name == key)
            return true;
    return false;
}

enum RefreshFlag : int { Tree = 1, View = 2, Badge = 4, DocumentCount = 8, TableCell = 16, PdfView = 32 };

// "<entity>.<key>" -> the refreshes a change of it needs; one lookup per changed key.
const QHash<QString, int>& refreshTable()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        auto add = [&t](std::initializer_list<const char16_t*> keys, int flag) {
            for (const char16_t* key : keys)
                t[QString::fromUtf16(key)] |= flag;
        };
        add({u"DocumentSchema.date", u"DocumentSchema.paymentDate", u"DocumentSchema.archived",
             u"DocumentSchema.deleted_", u"ContactSchema.title", u"ContactSchema.archived", u"ContactSchema.deleted_",
             u"CategorySchema.title", u"CategorySchema.archived", u"CategorySchema.deleted_", u"TagSchema.title",
             u"TagSchema.archived", u"TagSchema.deleted_", u"DocumentTypeSchema.title", u"DocumentTypeSchema.archived",
             u"DocumentTypeSchema.deleted_", u"SettingsSchema.sImportDateRecent", u"LocalSchema.lShowArchived"},
            Tree);
        add({u"DocumentSchema.doctype", u"DocumentSchema.archived", u"DocumentSchema.deleted_",
             u"ContactSchema.deleted_", u"CategorySchema.deleted_", u"TagSchema.deleted_"},
            View);
        add({u"DocumentSchema.confirmed", u"DocumentSchema.star", u"DocumentSchema.asset", u"DocumentSchema.archived",
             u"DocumentSchema.deleted_"},
            Badge);
        add({u"DocumentSchema.archived", u"DocumentSchema.deleted_"}, DocumentCount);
        add({u"DocumentSchema.paymentDate", u"DocumentSchema.currencyCode", u"DocumentSchema.confirmed",
             u"DocumentSchema.star", u"DocumentSchema.statusCode", u"DocumentSchema.amount"},
            TableCell);
        add({u"DocumentSchema.date", u"DocumentSchema.gross", u"DocumentSchema.tax", u"DocumentSchema.iban",
             u"DocumentSchema.title", u"DocumentSchema.content"},
            PdfView);
        return t;
    }();
    return table;
}

struct RefreshFlags
{
    bool tree = false;
    bool badge = false;
    bool pdfView = false;
    bool documentCount = false;
    bool view = false;
    bool settingsView = false; // the view is to update for a library-wide setting
    QList<ObjectID> tableCells;
    QSet<ObjectID> tableCellSet;
};

void noteKey(RefreshFlags& flags, const QString& entity, const QString& key, const ManagedObject* object)
{
    if (entity == u"SettingsSchema" && key.startsWith(u's')) { // any library-wide setting
        flags.view = true;
        flags.settingsView = true;
    }
    const QString text = entity + QLatin1Char('.') + key;
    const int found = refreshTable().value(text, 0);
    if (!found)
        return;
    flags.tree |= (found & Tree) != 0;
    flags.view |= (found & View) != 0;
    flags.badge |= (found & Badge) != 0;
    flags.documentCount |= (found & DocumentCount) != 0;
    flags.pdfView |= (found & PdfView) != 0;
    if ((found & TableCell) && object) {
        if (const auto id = object->zqObjectID(); id && !flags.tableCellSet.contains(*id)) {
            flags.tableCellSet.insert(*id);
            flags.tableCells.append(*id);
        }
    }
}

std::optional<QByteArray> dataOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

} // namespace

SyncLocalChangeCollector::SyncLocalChangeCollector(SyncHistoryCache& history, const SyncNameMaps& maps,
                                                   SyncLibraryHost& host, SyncOutbox& outbox,
                                                   const std::atomic<int>& remoteChangesMode,
                                                   const SyncStatusHolder& status)
    : m_history(history),
      m_maps(maps),
      m_host(host),
      m_outbox(outbox),
      m_remoteChangesMode(remoteChangesMode),
      m_status(status)
{
}

QList<int> SyncLocalChangeCollector::attach(ManagedObjectContext& moc, std::weak_ptr<const void> lifetime)
{
    m_lifetime = std::move(lifetime);
    QList<int> tokens;
    tokens.append(moc.addObserver(ContextEvent::WillSave, [this](ManagedObjectContext& context, const ChangeSet& set) {
        collectLocalChanges(context, set);
    }));
    tokens.append(moc.addObserver(ContextEvent::DidSave,
                                  [this](ManagedObjectContext&, const ChangeSet&) { m_outbox.confirm(); }));
    tokens.append(moc.addObserver(ContextEvent::ObjectsDidChange,
                                  [this](ManagedObjectContext&, const ChangeSet& set) { postRefresh(set); }));
    return tokens;
}

void SyncLocalChangeCollector::collectLocalChanges(ManagedObjectContext& moc, const ChangeSet& changes)
{
    MuraLogger::info(QStringLiteral("🕵🏻♂️ Collecting changes isRemote=")
                     + QString::number(m_remoteChangesMode.load()));
    if (!moc.persistentStore()) {
        MuraLogger::debug(QStringLiteral(
            "🕵🏻♂️ Skipping change collection - MOC is invalid or has no persistent store coordinator"));
        return;
    }
    // A save that never reported success leaves its changes pending; they come again now.
    m_outbox.discardUnconfirmed();

    const QString writer = m_status.localClientId();
    QVariantList records;
    for (const ObjectChange& change : changes.deleted) {
        if (change.origin == ChangeOrigin::Merge || change.entityName.isEmpty())
            continue;
        const QString uid = change.uid.isEmpty() ? change.oldValues.value(attr::uid).toString() : change.uid;
        if (uid.isEmpty())
            continue;
        auto* record = dynamic_cast<BaseSchema*>(change.object);
        SyncEntryHistory entry;
        if (record)
            entry = m_history.historyFor(uid, *record);
        entry.version += 1;
        entry.record({kSyncDeletedAttribute}, entry.version, writer);
        QByteArray storedHistory;
        const SyncEntryHistory stored = m_history.store(uid, entry, &storedHistory);
        keepDeletedRecord(moc, change, stored.version, storedHistory);
        SyncChangeRecord line;
        line.uid = uid;
        line.version = entry.version;
        line.type = m_maps.typeForEntity(change.entityName);
        line.deleted = true;
        records.append(line.toJsonObject());
        m_host.removeDuplicates(uid);
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 t = now.toSecsSinceEpoch();
    for (const QList<ObjectChange>* list : {&changes.inserted, &changes.updated}) {
        for (const ObjectChange& change : *list) {
            auto* record = dynamic_cast<BaseSchema*>(change.object);
            if (!record)
                continue;
            if (auto line = changeForRecord(*record, change, t, writer))
                records.append(*line);
        }
    }
    if (records.isEmpty())
        return;
    m_outbox.stage(encodeTransaction(records, t), writer, &moc);
}

void SyncLocalChangeCollector::keepDeletedRecord(ManagedObjectContext& moc, const ObjectChange& change, qint64 version,
                                                 const QByteArray& history)
{
    // The other computers take a removal in as the deleted flag and keep the record (a merge never
    // removes one), and so does a rebuild of this computer from the package. This computer keeps
    // the same deleted record, in the same save, or it would be the only one without it: the
    // computers would disagree, and a later change of the record from elsewhere would bring it
    // back here as a new record made only of that change.
    QVariantMap values = change.oldValues;
    for (auto it = values.begin(); it != values.end();)
        it = it.value().isValid() ? std::next(it) : values.erase(it);
    values.insert(kSyncDeletedAttribute, true);
    values.insert(QStringLiteral("syncTime_"), version);
    values.insert(QStringLiteral("syncHistory_"), history);
    if (!moc.insertNewObject(change.entityName, values))
        MuraLogger::warning(QStringLiteral("🕵🏻♂️ The deleted record ") + change.uid
                            + QStringLiteral(" could not be kept as deleted"));
}

std::optional<QVariantMap> SyncLocalChangeCollector::changeForRecord(BaseSchema& record, const ObjectChange& change,
                                                                     qint64 now, const QString& writer)
{
    QStringList keys;
    for (const QString& key : change.changedKeys)
        if (change.keyOrigins.value(key, change.origin) != ChangeOrigin::Merge)
            keys.append(key);
    if (keys.isEmpty())
        return std::nullopt;

    QString uid = record.uid();
    if (uid.isEmpty()) {
        // A record without uid would become a new record on every other computer with each change.
        uid = zqUUID();
        record.setPrimitiveValue(attr::uid, uid);
    }
    SyncEntryHistory entry = m_history.historyFor(uid, record);
    const qint64 version = entry.version + 1;
    const SyncNameMaps& maps = m_maps;
    const bool isDocument = dynamic_cast<DocumentSchema*>(&record) != nullptr;

    QVariantMap values;
    QStringList historyKeys;
    for (const QString& key : std::as_const(keys)) {
        const QString name = maps.externalKeyForAttribute(key);
        if (isNeverSent(name))
            continue;
        const QVariant value = change.newValues.value(key);
        const QVariant old = change.oldValues.value(key);
        if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
            values.insert(key, QVariant::fromValue(nullptr));
            historyKeys.append(key);
            continue;
        }
        if (key.endsWith(QLatin1String("Json"))) {
            const auto set = jsonChangeSet(dataOf(old), dataOf(value));
            if (set) {
                values.insert(key, *set);
                historyKeys.append(syncHistoryKeys(key, *set));
            }
            continue;
        }
        historyKeys.append(key);
        if (name == u"created") {
            if (value.typeId() == QMetaType::QDateTime)
                values.insert(key, value.toDateTime().toSecsSinceEpoch());
            continue;
        }
        if (value.typeId() == QMetaType::QDateTime) {
            values.insert(key, mura::days(value.toDateTime()));
            continue;
        }
        if (key == u"asset" || key == u"assetOriginal") {
            m_host.replaceDuplicate(old.toString(), value.toString(), uid);
        } else if (key == kSyncDeletedAttribute && isDocument) {
            if (value.toBool()) {
                m_host.removeDuplicates(uid);
            } else {
                const auto& document = static_cast<const DocumentSchema&>(record);
                m_host.setDuplicate(document.zqAsset(), uid);
                m_host.setDuplicate(document.zqAssetOriginal(), uid);
            }
        }
        if (value.typeId() == QMetaType::QByteArray)
            MuraLogger::warning(QStringLiteral("🕵🏻♂️ Data should not be stored in sync: ") + name);
        values.insert(key, value);
    }
    if (values.isEmpty())
        return std::nullopt;

    entry.version = version;
    entry.record(historyKeys, version, writer);
    QByteArray storedHistory;
    const SyncEntryHistory stored = m_history.store(uid, entry, &storedHistory);
    record.setPrimitiveValue(attr::dateUpdated, QDateTime::fromSecsSinceEpoch(now, QTimeZone::utc()));
    record.setPrimitiveValue(attr::syncTime_, stored.version);
    record.setPrimitiveValue(attr::syncHistory_, storedHistory);

    const SyncChangeRecord line = SyncChangeRecord::forLocalChange(uid, version, record.entityName(), values, maps);
    MuraLogger::debug(QStringLiteral("Changed object: ") + uid + QStringLiteral(" ") + values.keys().join(u','));
    return line.toJsonObject();
}

void SyncLocalChangeCollector::postRefresh(const ChangeSet& changes)
{
    RefreshFlags flags;
    for (const ObjectChange& change : changes.deleted) {
        if (change.entityName.isEmpty() || change.uid.isEmpty())
            continue;
        flags.tree = true;
        if (change.entityName == u"DocumentSchema")
            flags.documentCount = true;
    }
    for (const QList<ObjectChange>* list : {&changes.inserted, &changes.updated, &changes.refreshed}) {
        for (const ObjectChange& change : *list) {
            if (list == &changes.inserted && change.entityName == u"DocumentSchema")
                flags.documentCount = true;
            for (const QString& key : change.changedKeys)
                noteKey(flags, change.entityName, key, change.object);
        }
    }
    // The notices of changes that the context's next save reports carry their origin: the window
    // follows those saves themselves (the list takes the saved documents in, the tree moves on by
    // them), and would otherwise read the library again for every edit and every imported
    // document. Records another context's save stored reach no save here, and a library-wide
    // setting may change what every row shows: their notices carry nothing, so everything is read
    // again. An import's notices keep their mark in either case, as its saves are followed whole.
    const bool import = changes.origin == ChangeOrigin::Import && !changes.mixedOrigins;
    const QVariant origin =
        import || (!changes.storedElsewhere && !flags.settingsView) ? QVariant::fromValue(changes.origin) : QVariant();
    // The engine can outlive its library for a moment while a later library closes: the task
    // touches the library only while both are there.
    zqRunOnMainAsync([flags, origin, lifetime = m_lifetime, host = &m_host, hostLifetime = m_host.hostLifetime()] {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        if (flags.tree)
            center.postValue(NOTIFICATION_shouldUpdateTree, origin);
        if (flags.badge)
            center.postValue(NOTIFICATION_shouldUpdateBadge, origin);
        if (flags.pdfView)
            center.post(NOTIFICATION_shouldUpdatePDFView);
        for (const ObjectID& id : flags.tableCells)
            center.postValue(NOTIFICATION_shouldUpdateTableCell, QVariant::fromValue(id));
        if (flags.documentCount)
            center.post(NOTIFICATION_shouldCheckDocumentCount);
        if (flags.view)
            center.postValue(NOTIFICATION_shouldUpdateView, origin);
        const auto alive = lifetime.lock();
        const auto hostAlive = hostLifetime ? hostLifetime->lock() : alive;
        if (alive && hostAlive)
            host->updateChangeCountCleared();
    });
}
