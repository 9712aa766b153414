#include "store/ManagedObject.h"

#include "store/ManagedObjectContextPrivate.h"
#include "store/StorageValue.h"

#include "foundation/MuraLogger.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>

#include <atomic>
#include <mutex>

namespace {

struct ClassRegistry
{
    std::mutex lock;
    QHash<QString, ManagedObject::Factory> factories;

    static ClassRegistry& instance()
    {
        static ClassRegistry registry;
        return registry;
    }
};

} // namespace

ManagedObject::ManagedObject(const EntityDescription& entity) : m_entity(&entity), m_values(entity.attributeCount())
{
}

ManagedObject::~ManagedObject() = default;

ObjectID ManagedObject::objectID() const
{
    return ObjectID(m_entity, m_key, !m_permanent);
}

std::optional<ObjectID> ManagedObject::zqObjectID() const
{
    if (!m_permanent)
        return std::nullopt;
    return objectID();
}

bool ManagedObject::isUpdated() const
{
    return !m_inserted && !m_deleted && anyDirty();
}

QVariant ManagedObject::valueAt(int index) const
{
    if (index < 0 || index >= m_values.size())
        return {};
    const QVariant& v = m_values.at(index);
    if (AttributeDescription::isAbsent(v))
        return m_entity->attributeAt(index).absentValue();
    return v;
}

QVariant ManagedObject::value(const QString& key) const
{
    const int index = m_entity->indexOfAttribute(key);
    if (index < 0) {
        MuraLogger::warning(QStringLiteral("Unknown key '%1' read from entity '%2'").arg(key, m_entity->name()));
        return {};
    }
    return valueAt(index);
}

QVariant ManagedObject::primitiveValue(const QString& key) const
{
    const int index = m_entity->indexOfAttribute(key);
    return index < 0 ? QVariant() : m_values.at(index);
}

namespace {

// The checks both setters make; the coerced value or nullopt (logged). `index`: the key's.
std::optional<QVariant> checkedValue(const EntityDescription& entity, const QString& key, const QVariant& value,
                                     int index)
{
    if (index < 0) {
        MuraLogger::error(QStringLiteral("Unknown key '%1' for entity '%2'; nothing set").arg(key, entity.name()));
        return std::nullopt;
    }
    const AttributeDescription& a = entity.attributeAt(index);
    auto coerced = a.coerce(value);
    if (!coerced)
        MuraLogger::error(
            QStringLiteral("Value of type %1 does not fit the %2 attribute '%3' of entity '%4'; nothing set")
                .arg(QString::fromLatin1(value.typeName()), AttributeDescription::typeName(a.type()), key,
                     entity.name()));
    return coerced;
}

} // namespace

bool ManagedObject::setValue(const QString& key, const QVariant& value)
{
    const int index = m_entity->indexOfAttribute(key);
    const auto coerced = checkedValue(*m_entity, key, value, index);
    if (!coerced)
        return false;
    const AttributeDescription& a = m_entity->attributeAt(index);
    if (storagevalue::sameValue(a, m_values.at(index), *coerced))
        return true;
    QVariant old = m_values.at(index);
    if (!m_context) {
        m_values[index] = *coerced;
        return true;
    }
    m_context->d->noteChange(this, index, *coerced, old, true);
    m_context->d->notifyObservers(this, index);
    return true;
}

bool ManagedObject::setPrimitiveValue(const QString& key, const QVariant& value)
{
    return setPrimitiveValueAt(m_entity->indexOfAttribute(key), key, value);
}

bool ManagedObject::setPrimitiveValueIfAbsent(const QString& key, const QVariant& value)
{
    const int index = m_entity->indexOfAttribute(key);
    if (index >= 0 && !AttributeDescription::isAbsent(m_values.at(index)))
        return true;
    return setPrimitiveValueAt(index, key, value);
}

bool ManagedObject::setPrimitiveValuesIfAbsent(std::initializer_list<Default> defaults)
{
    QVarLengthArray<std::pair<int, QVariant>, 16> values;
    bool allSet = true;
    for (const Default& d : defaults) {
        const int index = m_entity->indexOfAttribute(d.key);
        if (index >= 0 && !AttributeDescription::isAbsent(m_values.at(index)))
            continue;
        if (std::any_of(values.cbegin(), values.cend(), [index](const auto& v) { return v.first == index; }))
            continue;
        auto coerced = checkedValue(*m_entity, d.key, d.value, index);
        if (!coerced) {
            allSet = false;
            continue;
        }
        values.append({index, *std::move(coerced)});
    }
    if (!m_context) {
        for (const auto& [index, value] : values)
            m_values[index] = value;
        return allSet;
    }
    m_context->d->noteSilentChanges(this, values);
    return allSet;
}

bool ManagedObject::setPrimitiveValueAt(int index, const QString& key, const QVariant& value)
{
    const auto coerced = checkedValue(*m_entity, key, value, index);
    if (!coerced)
        return false;
    if (!m_context) {
        m_values[index] = *coerced;
        return true;
    }
    m_context->d->noteChange(this, index, *coerced, QVariant(), false); // no event: the old value is not reported
    return true;
}

QStringList ManagedObject::changedKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_values.size(); ++i)
        if (m_inserted ? !AttributeDescription::isAbsent(m_values[i]) : isDirty(i))
            keys.append(m_entity->attributeAt(i).name());
    keys.sort();
    return keys;
}

std::optional<ChangeOrigin> ManagedObject::unsavedChangeOrigin(const QString& key) const
{
    const int index = m_entity->indexOfAttribute(key);
    if (index < 0 || m_inserted || !isDirty(index))
        return std::nullopt;
    return originAt(index);
}

QVariantMap ManagedObject::changedValues() const
{
    QVariantMap map;
    for (const QString& key : changedKeys())
        map.insert(key, m_values.at(m_entity->indexOfAttribute(key)));
    return map;
}

QVariantMap ManagedObject::committedValues(const QStringList& keys) const
{
    QVariantMap map;
    if (keys.isEmpty()) {
        for (int i = 0; i < m_values.size(); ++i)
            map.insert(m_entity->attributeAt(i).name(), m_committed.value(i));
        return map;
    }
    for (const QString& key : keys) {
        const int i = m_entity->indexOfAttribute(key);
        if (i >= 0)
            map.insert(key, m_committed.value(i));
    }
    return map;
}

QVariantMap ManagedObject::changedValuesForCurrentEvent() const
{
    QVariantMap map;
    for (auto it = m_eventOld.cbegin(); it != m_eventOld.cend(); ++it)
        map.insert(m_entity->attributeAt(it.key()).name(), it.value());
    return map;
}

QVariantMap ManagedObject::values() const
{
    QVariantMap map;
    for (int i = 0; i < m_values.size(); ++i)
        if (!AttributeDescription::isAbsent(m_values[i]))
            map.insert(m_entity->attributeAt(i).name(), m_values[i]);
    return map;
}

int ManagedObject::addObserver(const QString& key, Observer observer)
{
    int index = -1;
    if (!key.isEmpty()) {
        index = m_entity->indexOfAttribute(key);
        if (index < 0) {
            MuraLogger::warning(QStringLiteral("Observing unknown key '%1' of entity '%2'").arg(key, m_entity->name()));
            return 0;
        }
    }
    static std::atomic<int> nextToken{1};
    const int token = nextToken++;
    auto list =
        m_observers ? std::make_shared<QList<ObserverEntry>>(*m_observers) : std::make_shared<QList<ObserverEntry>>();
    list->append({token, index, std::move(observer)});
    m_observers = std::move(list);
    return token;
}

void ManagedObject::removeObserver(int token)
{
    if (!m_observers)
        return;
    auto list = std::make_shared<QList<ObserverEntry>>(*m_observers);
    list->removeIf([token](const ObserverEntry& e) { return e.token == token; });
    m_observers = std::move(list);
}

void ManagedObject::registerClass(const QString& entityName, Factory factory)
{
    auto& registry = ClassRegistry::instance();
    std::lock_guard guard(registry.lock);
    registry.factories.insert(entityName, std::move(factory));
}

std::unique_ptr<ManagedObject> ManagedObject::make(const EntityDescription& entity)
{
    auto& registry = ClassRegistry::instance();
    Factory factory;
    {
        std::lock_guard guard(registry.lock);
        for (const EntityDescription* e = &entity; e && !factory; e = e->superentity())
            factory = registry.factories.value(e->name());
    }
    if (factory)
        if (auto object = factory(entity))
            return object;
    return std::make_unique<ManagedObject>(entity);
}
