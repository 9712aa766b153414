/*
 * Gives every record its insert defaults, typed reads, soft deletion and uid or title lookups.
 * Reads go through value() and check the stored type or absence before converting. The zq setters
 * check the key first and then pass on to the unchecked ones, which write with or without
 * notification. The typed templates in the header hand the entity name to createRecord() and
 * getRecord() and cast the result, so a record of another class comes back as null.
 */
#include "model/BaseSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/ModelUtilities.h"
#include "store/AttributeDescription.h"
#include "store/Predicate.h"

BaseSchema::BaseSchema(const EntityDescription& entity) : ManagedObject(entity)
{
}

void BaseSchema::awakeFromInsert()
{
    // Only absent keys are filled, so values set earlier survive. dateUpdated starts at 1970-01-01
    // UTC, so any later update date compares as newer.
    setPrimitiveValuesIfAbsent({{attr::dateCreated, QDateTime::currentDateTimeUtc()},
                                {attr::dateUpdated, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
                                {attr::deleted_, false},
                                {attr::archived, false},
                                {attr::title, QStringLiteral("")}});
    // Checked here although setDefault() checks too, because its argument would be made before
    // that check could run.
    if (AttributeDescription::isAbsent(primitiveValue(attr::uid))) // making one costs a system call
        setDefault(attr::uid, zqUUID());
}

void BaseSchema::setDefault(const QString& key, const QVariant& value)
{
    setPrimitiveValueIfAbsent(key, value);
}

QString BaseSchema::stringValue(const QString& key) const
{
    return AttributeDescription::textOf(value(key));
}

std::optional<Decimal> BaseSchema::decimalValue(const QString& key) const
{
    return model::decimalValue(value(key));
}

QDateTime BaseSchema::dateValue(const QString& key) const
{
    const QVariant v = value(key);
    // QVariant would also convert text to a date; only a stored QDateTime counts here, and
    // anything else gives an invalid date.
    if (v.typeId() != QMetaType::QDateTime)
        return {};
    return v.toDateTime();
}

QByteArray BaseSchema::dataValue(const QString& key) const
{
    const QVariant v = value(key);
    // Without the type check, stored text would be returned as its UTF-8 bytes.
    if (v.typeId() != QMetaType::QByteArray)
        return {};
    return v.toByteArray();
}

std::optional<bool> BaseSchema::flagValue(const QString& key) const
{
    const QVariant v = value(key);
    // Absent is kept apart from false, so each caller picks its own default, as zqIsDeleted() does
    // with value_or(false).
    if (AttributeDescription::isAbsent(v))
        return std::nullopt;
    return model::flagValue(v);
}

qint64 BaseSchema::integerValue(const QString& key) const
{
    const QVariant v = value(key);
    // The result cannot tell an absent value from a stored 0.
    if (AttributeDescription::isAbsent(v))
        return 0;
    return v.toLongLong();
}

QString BaseSchema::description() const
{
    return u'<' + entityName() + u' ' + uid() + u'>';
}

bool BaseSchema::zqIsDeleted() const
{
    return flagValue(attr::deleted_).value_or(false);
}

void BaseSchema::setZqIsDeleted(bool deleted)
{
    // Both flags follow the argument, so a restore also clears archived: a record archived first,
    // then deleted and restored, ends up neither archived nor deleted.
    setValue(attr::archived, deleted);
    setValue(attr::deleted_, deleted);
}

bool BaseSchema::zqIsArchived() const
{
    return flagValue(attr::archived).value_or(false);
}

void BaseSchema::setZqIsArchived(bool archived)
{
    setValue(attr::archived, archived);
}

namespace {

QString unsupportedKeyMessage(const QString& key, const EntityDescription& entity)
{
    const QString entityName = entity.name().isEmpty() ? QStringLiteral("Unknown") : entity.name();
    return QStringLiteral("Warning: Key '") + key + QStringLiteral("' is not supported by entity '") + entityName
           + QStringLiteral("'");
}

} // namespace

bool BaseSchema::zqSetKVOPrimitiveValue(const QVariant& value, const QString& key)
{
    // The store has no relationships, so the attributes are every supported key.
    if (!hasKey(key)) {
        // Logged as a warning here but only as info in the silent setter; both refuse the write.
        MuraLogger::warning(unsupportedKeyMessage(key, entity()));
        return false;
    }
    return setKVOPrimitiveValue(value, key);
}

bool BaseSchema::zqSetSilentPrimitiveValue(const QVariant& value, const QString& key)
{
    if (!hasKey(key)) {
        MuraLogger::info(unsupportedKeyMessage(key, entity()));
        return false;
    }
    return setSilentPrimitiveValue(value, key);
}

bool BaseSchema::setKVOPrimitiveValue(const QVariant& value, const QString& key)
{
    // setValue() leaves an equal value alone, so no notification is sent for it.
    return setValue(key, value);
}

bool BaseSchema::setSilentPrimitiveValue(const QVariant& value, const QString& key)
{
    return setPrimitiveValue(key, value);
}

QStringList BaseSchema::keyPathsForValuesAffecting(const QString& key)
{
    // Both derived flags read a single stored key each. Deleting writes both stored keys, so it
    // affects zqIsArchived as well.
    if (key == u"zqIsDeleted")
        return {attr::deleted_};
    if (key == u"zqIsArchived")
        return {attr::archived};
    return {};
}

std::optional<QList<ManagedObject*>> BaseSchema::fetchDirect(ManagedObjectContext* moc, const QString& entityName,
                                                             const PredicatePtr& predicate, qint64 limit)
{
    if (!moc)
        return std::nullopt;
    FetchRequest request(entityName, predicate);
    request.fetchLimit = limit;
    auto result = moc->executeFetchRequest(request);
    // A failed fetch gives nothing, while a fetch without matches gives an empty list; callers can
    // tell the two apart.
    if (!result)
        return std::nullopt;
    return std::move(*result);
}

ManagedObject* BaseSchema::createRecord(ManagedObjectContext* moc, const QString& entityName, const QString& uid,
                                        const QString& title)
{
    if (!moc)
        return nullptr;
    ManagedObject* record = moc->insertNewObject(entityName);
    if (!record)
        return nullptr;
    // Nothing here looks for an existing record with this uid, so a caller that wants one record
    // per uid must look it up first.
    record->setValue(attr::uid, uid.isEmpty() ? zqUUID() : uid);
    // A null title leaves the insert default alone; an empty but non-null one is written.
    if (!title.isNull())
        record->setValue(attr::title, title);
    return record;
}

ManagedObject* BaseSchema::getRecord(ManagedObjectContext* moc, const QString& entityName, const QString& format,
                                     const QString& key)
{
    if (!moc || key.isNull())
        return nullptr;
    // The key is passed as an argument, not pasted into the format, so quotes in a title cannot
    // change the predicate. The fetch is unsorted with a limit of 1, so with several matches the
    // store decides which one is returned.
    const auto found = fetchDirect(moc, entityName, Predicate::parse(format, {key}), 1);
    if (!found || found->isEmpty())
        return nullptr;
    return found->first();
}
