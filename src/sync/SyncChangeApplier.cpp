#include "sync/SyncChangeApplier.h"

#include "model/AttributeKeys.h"
#include "sync/SyncChangeRecord.h"
#include "sync/SyncDeviceId.h"
#include "sync/SyncEntityCache.h"
#include "sync/SyncEntryHistory.h"
#include "sync/SyncFixedRecords.h"
#include "sync/SyncHistoryCache.h"
#include "sync/SyncJsonValue.h"
#include "sync/SyncLibraryHost.h"
#include "sync/SyncNameMaps.h"

#include "model/BaseSchema.h"
#include "model/DocumentSchema.h"
#include "model/ModelUtilities.h"
#include "model/SettingsSchema.h"
#include "model/TaxRate.h"

#include "foundation/DateUtils.h"
#include "foundation/Decimal.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>

namespace {

bool isOneOf(QStringView name, std::initializer_list<QStringView> list)
{
    for (const QStringView entry : list)
        if (name == entry)
            return true;
    return false;
}

bool isNull(const QVariant& value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// Keys that identify a record or hold its sync bookkeeping: another computer never sets them.
bool isProtectedKey(QStringView name)
{
    return isOneOf(name, {u"uid", u"syncTime_", u"syncHistory_", u"statusCode"});
}

std::optional<Decimal> decimalOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) // old writers wrote the numbers 0 and 1 as truth values
        return Decimal(qint64(value.toBool() ? 1 : 0));
    if (value.typeId() == QMetaType::QString)
        return Decimal::fromString(value.toString());
    return model::decimalValue(value);
}

std::optional<double> numberOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    if (const auto d = decimalOf(value); d && !d->isNaN())
        return d->toDouble();
    return std::nullopt;
}

} // namespace

struct SyncChangeApplier::Call
{
    BaseSchema* record = nullptr;
    QString uid;
    QString kindText;
    QString remoteClientId;
    qint64 vtRemote = 0;
    SyncEntryHistory entry;
    QSet<QString>* affectedKeys = nullptr;
    QStringList takenKeys; // outside a fresh build
    bool took = false;
};

SyncChangeApplier::SyncChangeApplier(const SyncMergeParts& parts, ManagedObjectContext& moc,
                                     SyncTaxValueCache& taxValueCache)
    : m_parts(parts),
      m_moc(moc),
      m_taxValueCache(taxValueCache),
      m_deviceId(syncDeviceId()),
      m_fixedUids(SyncFixedRecords::uids())
{
}

BaseSchema* SyncChangeApplier::findOrCreate(const std::optional<QString>& kind, const QString& uid, QString& entityName)
{
    if (!kind) {
        BaseSchema* record = m_parts.records.find(uid, m_moc);
        if (!record) {
            MuraLogger::warning(QStringLiteral("#sync #read 💥 Could not create object for unknown with id=") + uid);
            return nullptr;
        }
        entityName = record->entityName();
        return record;
    }
    entityName = m_parts.maps.entityForType(*kind);
    return m_parts.records.findOrMake(uid, m_moc, [&]() -> BaseSchema* {
        const EntityDescription* entity = m_moc.model().entity(entityName);
        if (entityName.endsWith(QLatin1String("Schema")) && entity && !entity->isAbstract()) {
            if (auto* record =
                    dynamic_cast<BaseSchema*>(m_moc.insertNewObject(entityName, {{QStringLiteral("uid"), uid}})))
                return record;
        }
        MuraLogger::warning(QStringLiteral("#sync #read 💥 Could not create object for ") + entityName
                            + QStringLiteral(" with id=") + uid);
        return nullptr;
    });
}

bool SyncChangeApplier::applySingleChange(const QVariantMap& change, const std::optional<QString>& kind,
                                          const QString& uid, qint64 vtRemote, qint64 transactionTimestamp,
                                          const QString& remoteClientId, QSet<QString>& affectedKeys)
{
    if (kind == u"taxvalue") {
        const auto percent = numberOf(change.value(QStringLiteral("percent")));
        const auto amount = decimalOf(change.value(QStringLiteral("amount")));
        if (!percent || !amount || change.value(QStringLiteral("amount")).typeId() == QMetaType::QString)
            return false;
        m_taxValueCache.insert_or_assign(uid, TaxDetail(*percent, *amount));
        return false;
    }
    if (kind == u"bank")
        return false;

    // This computer's own settings record (its uid is the device id) comes only from this computer;
    // a rebuild reads it back from the package.
    if (!m_parts.freshBuild && uid == m_deviceId) {
        MuraLogger::warning(QStringLiteral("#sync #read 💥 Ignoring a change of this computer's settings from ")
                            + remoteClientId);
        return false;
    }
    QString entityName;
    BaseSchema* record = findOrCreate(kind, uid, entityName);
    if (!record)
        return false;
    const bool fresh = m_parts.freshBuild;

    Call call;
    call.record = record;
    call.uid = uid;
    if (!fresh) // only log lines name the kind
        call.kindText = QStringLiteral("Optional(\"") + entityName + QStringLiteral("\")");
    call.remoteClientId = remoteClientId;
    call.vtRemote = vtRemote;
    // A record of a fixed uid that this pass made keeps its bookkeeping to itself: the cache's
    // entry for the uid may be that of the record the main context made meanwhile, which the pass
    // hands its record to later (SyncFixedRecords).
    const bool apart = record->isInserted() && m_fixedUids.contains(uid);
    call.entry = apart ? SyncEntryHistory::fromStored(record->value(attr::syncTime_).toLongLong(),
                                                      record->dataValue(attr::syncHistory_))
                       : m_parts.history.historyFor(uid, *record);
    call.affectedKeys = &affectedKeys;
    if (!fresh)
        MuraLogger::info(QStringLiteral("#sync #read 🔍 Applying change ") + call.kindText + QLatin1Char(' ') + uid
                         + QStringLiteral(" at time ") + QString::number(vtRemote) + QStringLiteral(" for history ")
                         + zqJSONString(call.entry.historyMap()));

    bool setsUpdated = false;
    qsizetype position = 0;
    for (auto it = change.constBegin(); it != change.constEnd(); ++it) {
        const KeyPlan& plan = planFor(it.key(), position++);
        setsUpdated = setsUpdated || plan.updated;
        if (plan.step == KeyPlan::Step::structured) {
            applyStructured(call, plan.name, it.value());
            continue;
        }
        if (plan.step == KeyPlan::Step::skip || !changeNewerAsHistory(call, plan.name))
            continue;
        applyPlain(call, plan, it.value());
    }

    if (call.took && !setsUpdated) {
        const QDateTime updated = record->dateValue(attr::dateUpdated);
        const qint64 local = updated.isValid() ? updated.toSecsSinceEpoch() : 0;
        if (transactionTimestamp > local)
            record->setPrimitiveValue(attr::dateUpdated,
                                      QDateTime::fromSecsSinceEpoch(transactionTimestamp, QTimeZone::utc()));
    }
    call.entry.version = std::max(call.entry.version, vtRemote);
    if (apart) {
        record->setPrimitiveValue(attr::syncHistory_, call.entry.storedHistory());
        record->setPrimitiveValue(attr::syncTime_, call.entry.version);
        return call.took;
    }
    QByteArray storedHistory;
    const SyncEntryHistory stored = m_parts.history.store(uid, call.entry, &storedHistory);
    // A save of this computer between the look at the bookkeeping above and this store stamped
    // its own value of a key higher: that value, not the one taken here, is the key's.
    const SyncStamp taken{call.vtRemote, call.remoteClientId};
    for (const QString& key : std::as_const(call.takenKeys))
        if (!taken.winsOver(stored.stampOf(key, m_parts.localClientId)))
            m_beatenKeys[uid].append(key);
    record->setPrimitiveValue(attr::syncHistory_, storedHistory);
    record->setPrimitiveValue(attr::syncTime_, stored.version);
    return call.took;
}

bool SyncChangeApplier::changeNewerAsHistory(Call& call, const QString& key)
{
    const bool fresh = m_parts.freshBuild;
    // The writer of the value held here is compared, not this computer, so that a third computer
    // settles a tie as the two writers do, whichever file it reads first.
    const auto held = call.entry.stampOf(key, m_parts.localClientId);
    const bool taken = SyncStamp{call.vtRemote, call.remoteClientId}.winsOver(held);
    if (!fresh && held && held->version > call.vtRemote)
        MuraLogger::debug(QStringLiteral("#sync #read ✅ Local value is newer for ") + call.kindText + QLatin1Char('.')
                          + key);
    if (!fresh && held && held->version == call.vtRemote) {
        MuraLogger::warning(QStringLiteral("#sync #read 💥 Conflict detected for ") + call.kindText + QLatin1Char('.')
                            + key + QStringLiteral(" for #") + call.uid + QStringLiteral(" at time ")
                            + QString::number(call.vtRemote));
        MuraLogger::debug((taken ? QStringLiteral("#sync #read ✅ Remote value wins for ")
                                 : QStringLiteral("#sync #read ✅ Local value wins for "))
                          + call.kindText + QLatin1Char('.') + key);
    }
    if (!taken)
        return false;
    if (!fresh)
        MuraLogger::debug(QStringLiteral("#sync #read ✅ Remote value is used for ") + call.kindText + QLatin1Char('.')
                          + key);
    call.entry.recordKey(key, call.vtRemote, call.remoteClientId);
    if (!fresh) { // the keys are counted for the log of an ordinary pass only
        call.affectedKeys->insert(key);
        call.takenKeys.append(key);
    }
    call.took = true;
    return true;
}

const SyncChangeApplier::KeyPlan& SyncChangeApplier::planFor(const QString& key, qsizetype position)
{
    if (position >= kRecentKeys)
        return planFor(key);
    if (position >= qsizetype(m_recentKeys.size()))
        m_recentKeys.resize(std::size_t(position) + 1);
    RecentKey& recent = m_recentKeys[std::size_t(position)];
    // The same allocation, place and length: the same text, which no one can change while it is
    // shared.
    if (recent.plan && recent.key.isSharedWith(key) && recent.key.constData() == key.constData()
        && recent.key.size() == key.size())
        return *recent.plan;
    // The reader's key table gives some keys a new text now and then (two keys that take turns in
    // one slot): the same text still names the same plan, told by comparing it, not hashing it.
    if (recent.plan && recent.key == key) {
        recent.key = key;
        return *recent.plan;
    }
    const KeyPlan& plan = planFor(key);
    recent = {key, &plan};
    return plan;
}

const SyncChangeApplier::KeyPlan& SyncChangeApplier::planFor(const QString& key)
{
    if (const auto found = m_plans.find(key); found != m_plans.end())
        return found->second;
    KeyPlan plan;
    plan.name = m_parts.maps.attributeForExternalKey(key);
    const QString& name = plan.name;
    if (name.startsWith(QLatin1Char('_')) || isOneOf(name, {u"source", u"assetExtraction", u"banks"})
        || isProtectedKey(name))
        plan.step = KeyPlan::Step::skip;
    else if (isSyncJsonSetAttribute(name))
        plan.step = KeyPlan::Step::structured;
    else if (key == u"bank")
        plan.step = KeyPlan::Step::skip;
    else
        plan.step = KeyPlan::Step::plain;
    if (name == u"documents" || name == u"document")
        plan.form = KeyPlan::Form::ignored;
    else if (key == u"created" || key == u"updated")
        plan.form = KeyPlan::Form::seconds;
    else if (isDecimalKey(name))
        plan.form = KeyPlan::Form::decimal;
    else if (isDayDateKey(name))
        plan.form = KeyPlan::Form::day;
    plan.updated = key == u"updated";
    return m_plans.emplace(key, std::move(plan)).first->second;
}

void SyncChangeApplier::applyPlain(Call& call, const KeyPlan& plan, const QVariant& value)
{
    const QString& name = plan.name;
    if (isNull(value)) {
        applyValue(call, QVariant(), name);
        return;
    }
    switch (plan.form) {
    case KeyPlan::Form::ignored: return;
    case KeyPlan::Form::seconds:
        if (const auto seconds = numberOf(value))
            applyValue(call, QDateTime::fromSecsSinceEpoch(qint64(*seconds), QTimeZone::utc()), name);
        return;
    case KeyPlan::Form::decimal: {
        const auto number = decimalOf(value);
        if (!number) {
            MuraLogger::warning(QStringLiteral("Invalid amount: ") + zqJSONString(value));
            return;
        }
        applyValue(call, number->isNaN() ? QVariant() : QVariant::fromValue(*number), name);
        return;
    }
    case KeyPlan::Form::day: {
        const auto day = syncjson::integral(value);
        if (!day) {
            MuraLogger::warning(QStringLiteral("Invalid date: ") + zqJSONString(value));
            return;
        }
        const auto& date = dateOfDay(*day);
        applyValue(call, date ? QVariant(*date) : QVariant(), name);
        return;
    }
    case KeyPlan::Form::other: break;
    }
    const AttributeDescription* attribute = call.record->entity().attribute(name);
    if (attribute && attribute->type() == AttributeDescription::Type::Binary && value.typeId() == QMetaType::QString) {
        applyValue(call, QByteArray::fromBase64(value.toString().toLatin1(), QByteArray::Base64UrlEncoding), name);
        return;
    }
    if (attribute) {
        if (const auto coerced = attribute->coerce(value)) {
            applyValue(call, *coerced, name);
            return;
        }
    }
    applyValue(call, value, name);
}

const std::optional<QDateTime>& SyncChangeApplier::dateOfDay(qint64 dayNumber)
{
    auto it = m_daysSeen.constFind(dayNumber);
    if (it == m_daysSeen.constEnd())
        it = m_daysSeen.insert(dayNumber, mura::dateFromDays(dayNumber));
    return *it;
}

void SyncChangeApplier::applyValue(Call& call, const QVariant& value, const QString& name)
{
    BaseSchema& record = *call.record;
    SyncLibraryHost& host = m_parts.host;
    if (name == u"asset" || name == u"assetOriginal") {
        host.replaceDuplicate(record.stringValue(name), value.toString(), call.uid);
    } else if (name == kSyncDeletedAttribute) {
        if (auto* document = dynamic_cast<DocumentSchema*>(&record)) {
            if (value.typeId() == QMetaType::Bool && value.toBool()) {
                host.removeDuplicates(call.uid);
            } else {
                host.setDuplicate(document->zqAsset(), call.uid);
                host.setDuplicate(document->zqAssetOriginal(), call.uid);
            }
        }
    }
    if (m_parts.freshBuild)
        record.zqSetSilentPrimitiveValue(value, name);
    else
        record.zqSetKVOPrimitiveValue(value, name);
}

void SyncChangeApplier::applyStructured(Call& call, const QString& name, const QVariant& value)
{
    if (!syncjson::isObject(value))
        return;
    const QVariantMap entries = value.toMap();
    QList<QPair<QString, QVariant>> kept;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        if (changeNewerAsHistory(call, name + QLatin1Char('.') + it.key()))
            kept.append({it.key(), it.value()});
    if (kept.isEmpty())
        return;

    if (name == u"sTaxRatesJson") {
        auto* settings = dynamic_cast<SettingsSchema*>(call.record);
        if (!settings)
            return;
        QMap<QString, TaxRate> rates = settings->zqTaxRates();
        for (const auto& [key, entry] : std::as_const(kept)) {
            if (const auto rate = TaxRate::fromJSONObject(entry))
                rates.insert(zqKeyForTaxRate(rate->rate), *rate);
            else
                rates.remove(key);
        }
        settings->setZqTaxRates(rates);
        return;
    }
    auto* document = dynamic_cast<DocumentSchema*>(call.record);
    if (!document)
        return;
    for (const auto& [key, entry] : std::as_const(kept)) {
        if (name == u"tagsJson") {
            document->zqSetTag(key, entry.typeId() == QMetaType::Bool && entry.toBool());
        } else if (name == u"taxDetailsJson" || name == u"taxes") {
            const auto percent = Decimal::fromString(key);
            std::optional<Decimal> amount;
            if (entry.typeId() != QMetaType::QString)
                amount = decimalOf(entry);
            if (amount && amount->isNaN())
                amount.reset();
            document->zqSetTaxDetailWithPercent(percent.isNaN() ? 0.0 : percent.toDouble(), amount);
        } else if (name == u"taxValues") {
            const auto cached = m_taxValueCache.find(key);
            if (cached == m_taxValueCache.end())
                continue;
            const bool set = entry.typeId() == QMetaType::Bool && entry.toBool();
            document->zqSetTaxDetailWithPercent(cached->second.percent(),
                                                set ? std::optional<Decimal>(cached->second.amount()) : std::nullopt);
        }
    }
}
