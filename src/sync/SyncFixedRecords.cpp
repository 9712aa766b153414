#include "sync/SyncFixedRecords.h"

#include "model/AttributeKeys.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncHistoryCache.h"

#include "model/BaseSchema.h"
#include "model/DocumentTypeSchema.h"
#include "model/SettingsSchema.h"

#include "store/ManagedObjectContext.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "foundation/UndoManager.h"

#include <QHash>

#include <algorithm>

namespace {

// The entries of a JSON set attribute's value (nothing for none or a value that is no object).
QVariantMap entriesOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const JsonResult<QVariant> parsed = parseJson(value.toByteArray());
    return parsed ? parsed->toMap() : QVariantMap();
}

} // namespace

SyncFixedRecords::SyncFixedRecords(QString localClientId) : m_localClientId(std::move(localClientId))
{
}

QStringList SyncFixedRecords::uids()
{
    return {QString::fromUtf16(SettingsSchema::kSingletonUid), QString::fromUtf16(DocumentTypeSchema::kDefaultUid),
            syncDeviceId()};
}

void SyncFixedRecords::takeOut(ManagedObjectContext& pass)
{
    takeOut(pass, pass.insertedObjects());
}

void SyncFixedRecords::takeOut(ManagedObjectContext& pass, const QList<ManagedObject*>& inserted)
{
    const QStringList fixed = uids();
    for (ManagedObject* object : inserted) {
        // A rebuild's pass holds every record of the library: its uid is looked at in place.
        const int uidAt = object->entity().uidIndex();
        if (uidAt < 0)
            continue;
        const QVariant& uid = object->primitiveValueAt(uidAt);
        if (uid.typeId() != QMetaType::QString || !fixed.contains(*static_cast<const QString*>(uid.constData())))
            continue;
        auto* record = dynamic_cast<BaseSchema*>(object);
        if (!record)
            continue;
        m_taken.append({record->entityName(), record->uid(), record->values()});
        pass.deleteObject(record); // made here, so it simply goes
    }
}

void SyncFixedRecords::handOver(ManagedObjectContext& main, SyncHistoryCache& history)
{
    if (m_taken.isEmpty())
        return;
    const ChangeOrigin origin = main.changeOrigin();
    main.setChangeOrigin(ChangeOrigin::Merge);
    UndoManager* undo = main.undoManager();
    if (undo)
        undo->disableUndoRegistration();
    for (const Taken& taken : m_taken) {
        BaseSchema* held = BaseSchema::zqGetRecordForce<BaseSchema>(&main, taken.uid);
        if (!held) {
            if (ManagedObject* made = main.insertNewObject(taken.entityName, taken.values))
                m_made.append(made);
            else
                MuraLogger::warning(QStringLiteral("#sync #read 💥 Could not keep the record ") + taken.uid);
            continue;
        }
        if (held->entityName() != taken.entityName) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 The record ") + taken.uid + QStringLiteral(" is a ")
                                + held->entityName() + QStringLiteral(" here, not a ") + taken.entityName);
            continue;
        }
        MuraLogger::info(QStringLiteral("#sync #read Merging the library's ") + taken.entityName
                         + QStringLiteral(" into the one made here meanwhile"));
        mergeInto(*held, taken, history);
    }
    if (undo)
        undo->enableUndoRegistration();
    main.setChangeOrigin(origin);
}

void SyncFixedRecords::readBack(ManagedObjectContext& main)
{
    for (ManagedObject* made : std::as_const(m_made))
        main.refreshObject(made, false);
    m_made.clear();
}

void SyncFixedRecords::mergeInto(BaseSchema& held, const Taken& taken, SyncHistoryCache& history) const
{
    ManagedObjectContext& main = *held.managedObjectContext();
    // Both records' own bookkeeping: the pass kept its record's apart from the cache.
    SyncEntryHistory merged =
        SyncEntryHistory::fromStored(held.value(attr::syncTime_).toLongLong(), held.dataValue(attr::syncHistory_));
    const SyncEntryHistory theirs = SyncEntryHistory::fromStored(taken.values.value(attr::syncTime_).toLongLong(),
                                                                 taken.values.value(attr::syncHistory_).toByteArray());
    // The values the record was made with are stamped with the version of its first save here;
    // they are defaults, and the library's values replace them as a change of this computer, which
    // every other computer then takes too. What was set here later merges by the stamps.
    std::optional<qint64> madeAt;
    for (const SyncEntryHistory::Key& key : merged.keys)
        if (const auto version = merged.versionOf(key.name); version && key.writer == m_localClientId)
            madeAt = std::min(madeAt.value_or(*version), *version);

    QHash<QString, QVariantMap> heldEntries;
    QHash<QString, QVariantMap> theirEntries;
    const auto take = [&](const QString& name) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString attribute = dot > 0 ? name.left(dot) : name;
        if (dot > 0 && isSyncJsonSetAttribute(attribute)) {
            if (!heldEntries.contains(attribute)) {
                heldEntries.insert(attribute, entriesOf(held.value(attribute)));
                theirEntries.insert(attribute, entriesOf(taken.values.value(attribute)));
            }
            const QString entry = name.mid(dot + 1);
            const QVariantMap& from = theirEntries[attribute];
            if (from.contains(entry))
                heldEntries[attribute].insert(entry, from.value(entry));
            else
                heldEntries[attribute].remove(entry);
            return;
        }
        if (held.hasKey(name))
            held.zqSetKVOPrimitiveValue(taken.values.value(name), name);
    };
    QStringList defaults;
    for (const SyncEntryHistory::Key& key : theirs.keys) {
        const auto stamp = theirs.stampOf(key.name, m_localClientId);
        const auto mine = merged.stampOf(key.name, m_localClientId);
        if (!stamp)
            continue;
        if (mine && mine->writer == m_localClientId && mine->version == madeAt) {
            defaults.append(key.name);
            continue;
        }
        if (!stamp->winsOver(mine))
            continue;
        merged.recordKey(key.name, stamp->version, stamp->writer);
        take(key.name);
    }
    for (auto it = heldEntries.cbegin(); it != heldEntries.cend(); ++it)
        held.zqSetKVOPrimitiveValue(jsonData(it.value()), it.key());
    merged.version = std::max(merged.version, theirs.version);
    QByteArray stored;
    const SyncEntryHistory kept = history.store(taken.uid, merged, &stored);
    held.setPrimitiveValue(attr::syncHistory_, stored);
    held.setPrimitiveValue(attr::syncTime_, kept.version);
    // Sent at the next save, stamped after everything this record has seen.
    main.setChangeOrigin(ChangeOrigin::LocalEdit);
    for (const QString& name : std::as_const(defaults))
        if (!name.contains(QLatin1Char('.')))
            take(name); // an equal value is left alone, and not sent
    main.setChangeOrigin(ChangeOrigin::Merge);
}
