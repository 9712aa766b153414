#include "sync/SyncLaterLocalValues.h"

#include "model/AttributeKeys.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncHistoryCache.h"

#include "model/BaseSchema.h"
#include "store/ManagedObjectContext.h"

#include "foundation/JsonReader.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QSet>

namespace {

// The bookkeeping and the time of the change, which the pass sets for its own reasons.
bool isBookkeeping(const QString& key)
{
    return key == attr::syncHistory_ || key == attr::syncTime_ || key == attr::dateUpdated || key == attr::uid;
}

QVariantMap entriesOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty())
        return {};
    const auto parsed = parseJson(value.toByteArray());
    return parsed && parsed->typeId() == QMetaType::QVariantMap ? parsed->toMap() : QVariantMap();
}

// Whether the value the pass holds, stamped `taken` as the pass stored the record, still stands
// against the stamp the cache holds for the key now (a save of this computer since stamped its own
// value above it). A key stamped on neither side keeps the pass's value.
bool stillStands(const std::optional<SyncStamp>& taken, const std::optional<SyncStamp>& now)
{
    return taken ? taken->winsOver(now) : !now;
}

} // namespace

SyncLaterLocalValues::SyncLaterLocalValues(SyncHistoryCache& history, QString localClientId)
    : m_history(history), m_localClientId(std::move(localClientId))
{
}

int SyncLaterLocalValues::keepIn(ManagedObjectContext& pass, ManagedObjectContext& main,
                                 const QHash<QString, QStringList>& beaten) const
{
    int kept = 0;
    for (ManagedObject* object : pass.updatedObjects()) {
        auto* record = dynamic_cast<BaseSchema*>(object);
        ManagedObject* own = main.objectRegisteredForID(object->objectID());
        if (!record || !own || own->isDeleted())
            continue; // the main context never loaded it: nothing changed there
        const QString uid = record->uid();
        if (uid.isEmpty())
            continue;
        // What the pass took, as it stored it; what the cache holds now, with the stamps of the
        // saves made since.
        const SyncEntryHistory taken =
            SyncEntryHistory::fromStored(record->integerValue(attr::syncTime_), record->dataValue(attr::syncHistory_));
        const SyncEntryHistory now = m_history.historyFor(uid, *record);
        const QStringList beatenHere = beaten.value(uid);
        const auto stands = [&](const QString& historyKey) {
            return !beatenHere.contains(historyKey)
                   && stillStands(taken.stampOf(historyKey, m_localClientId), now.stampOf(historyKey, m_localClientId));
        };
        for (const QString& key : record->changedKeys()) {
            if (isBookkeeping(key))
                continue;
            const auto ownOrigin = own->unsavedChangeOrigin(key);
            // Not saved yet: it is stamped above everything the pass met when it is.
            const bool ownUnsaved = ownOrigin && *ownOrigin != ChangeOrigin::Merge;
            if (!isSyncJsonSetAttribute(key)) {
                if (!ownUnsaved && stands(key))
                    continue;
                record->setPrimitiveValue(key, own->primitiveValue(key));
                ++kept;
                continue;
            }
            // A set of entries: the main context's set, with each entry where the pass holds
            // another value that still stands.
            const QVariantMap passed = entriesOf(record->primitiveValue(key));
            const QVariantMap ownNow = entriesOf(own->primitiveValue(key));
            const QVariantMap ownBase = entriesOf(own->committedValues({key}).value(key));
            QVariantMap merged = ownNow;
            QSet<QString> names(passed.keyBegin(), passed.keyEnd());
            for (auto it = ownNow.keyBegin(); it != ownNow.keyEnd(); ++it)
                names.insert(*it);
            int keptHere = 0;
            for (const QString& name : std::as_const(names)) {
                if (passed.value(name) == ownNow.value(name))
                    continue;
                const bool ownChanged = ownUnsaved && ownNow.value(name) != ownBase.value(name);
                if (ownChanged || !stands(key + QLatin1Char('.') + name)) {
                    ++keptHere;
                    continue;
                }
                if (passed.contains(name))
                    merged.insert(name, passed.value(name));
                else
                    merged.remove(name);
            }
            if (keptHere == 0)
                continue;
            // An empty set the main context holds as no value stays no value.
            const QVariant ownValue = own->primitiveValue(key);
            record->setPrimitiveValue(key, merged.isEmpty() && ownValue.isNull() ? ownValue : jsonData(merged));
            kept += keptHere;
        }
        // The bookkeeping as the cache holds it now, with the stamps of this computer's saves made
        // since the pass stored the record.
        if (now != taken) {
            record->setPrimitiveValue(attr::syncHistory_, now.storedHistory());
            record->setPrimitiveValue(attr::syncTime_, now.version);
        }
    }
    if (kept > 0)
        MuraLogger::info(QStringLiteral("#sync #read ✅ ") + QString::number(kept)
                         + QStringLiteral(" values this computer changed while the read ran stay as it changed them"));
    return kept;
}
