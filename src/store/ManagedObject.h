#pragma once

#include "store/ChangeSet.h"
#include "store/EntityDescription.h"
#include "store/ObjectID.h"

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class ManagedObjectContext;

// A record: the values of its entity's attributes, held by name, owned by one context and touched
// only on that context's queue. Records refer to each other by uid, never by pointer.
//
// Record classes derive from this, override awakeFromInsert() for their defaults and register a
// factory so that fetches and insertions make objects of their class:
//     ManagedObject::registerClass<DocumentSchema>(u"DocumentSchema"_s);
class ManagedObject
{
public:
    explicit ManagedObject(const EntityDescription& entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *m_entity; }
    const QString& entityName() const { return m_entity->name(); }
    // nullptr for an object made outside a context.
    ManagedObjectContext* managedObjectContext() const { return m_context; }

    ObjectID objectID() const;
    // The permanent id; nullopt while the record is inserted and not yet in the store.
    std::optional<ObjectID> zqObjectID() const;

    // Pending relative to the context's parent (or the store).
    bool isInserted() const { return m_inserted; }
    bool isUpdated() const;
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_deleted || isUpdated(); }

    bool hasKey(const QString& key) const { return m_entity->indexOfAttribute(key) >= 0; }

    // The value of an attribute; a never-set scalar reads 0 / false, any other absent value and an
    // unknown key (logged) read as an invalid QVariant.
    QVariant value(const QString& key) const;
    QVariant valueAt(int index) const;

    // Sets an attribute with change notification and undo registration. An unknown key or a value
    // of the wrong type is logged and changes nothing (false). An equal value changes nothing (true).
    bool setValue(const QString& key, const QVariant& value);

    // The stored value itself (absent scalars stay absent).
    QVariant primitiveValue(const QString& key) const;
    // The stored value of the attribute at `index` (0 <= index < the entity's attribute count),
    // without a copy: for passes over many records that look at one value of each.
    const QVariant& primitiveValueAt(int index) const { return m_values.at(index); }
    // Stores a value without change notification, without undo registration and without an entry
    // in the change event; the change is still saved and still appears in the save's change set.
    // Same checks as setValue().
    bool setPrimitiveValue(const QString& key, const QVariant& value);

    // Keys changed since the last save (sorted) and their current values.
    QStringList changedKeys() const;
    // Where the change of `key` since the last save came from; nullopt when it has none (or the
    // record is new here, or the key is unknown).
    std::optional<ChangeOrigin> unsavedChangeOrigin(const QString& key) const;
    QVariantMap changedValues() const;
    // Values as of the last save or fetch; for the given keys, or all when `keys` is empty.
    QVariantMap committedValues(const QStringList& keys = {}) const;
    // Key -> previous value of every key changed in the current change event.
    QVariantMap changedValuesForCurrentEvent() const;
    // Every attribute that holds a value.
    QVariantMap values() const;

    // Per-key change notification for bindings, called on the context's queue after a change
    // (also one merged in from another context). An empty key observes every key.
    using Observer = std::function<void(ManagedObject& object, const QString& key)>;
    int addObserver(const QString& key, Observer observer);
    void removeObserver(int token);

    // Called once when the record is inserted into a context, before the caller sees it.
    virtual void awakeFromInsert() {}
    // Called when a context makes the object for a fetched record.
    virtual void awakeFromFetch() {}

    using Factory = std::function<std::unique_ptr<ManagedObject>(const EntityDescription& entity)>;
    // Process-wide table entity name -> record class, filled at start-up by the record classes.
    static void registerClass(const QString& entityName, Factory factory);
    template <class T>
    static void registerClass(const QString& entityName)
    {
        registerClass(entityName, [](const EntityDescription& e) { return std::unique_ptr<ManagedObject>(new T(e)); });
    }
    // An object of the registered class of the entity (or of its nearest registered parent), a
    // plain ManagedObject otherwise.
    static std::unique_ptr<ManagedObject> make(const EntityDescription& entity);

protected:
    // setPrimitiveValue() when the record holds no value for `key` yet (the defaults of
    // awakeFromInsert()); true without a change otherwise.
    bool setPrimitiveValueIfAbsent(const QString& key, const QVariant& value);
    // setPrimitiveValueIfAbsent() for each default in turn (of a key given twice the first counts),
    // the context's state locked once for all: a rebuild inserts a hundred thousand records. False
    // when a default was refused (logged); the others are set all the same.
    struct Default
    {
        QString key;
        QVariant value;
    };
    bool setPrimitiveValuesIfAbsent(std::initializer_list<Default> defaults);

private:
    friend class ManagedObjectContext;

    const EntityDescription* m_entity;
    ManagedObjectContext* m_context = nullptr;
    qint64 m_key = 0;
    bool m_permanent = false;
    bool m_inserted = false;
    bool m_deleted = false;
    bool m_inEvent = false; // changed in the current event
    bool m_insertedInEvent = false;
    ChangeOrigin m_deleteOrigin = ChangeOrigin::LocalEdit;
    QVector<QVariant> m_values;
    QVector<QVariant> m_committed; // empty until an inserted record is saved
    // Both made on first use: a record inserted and saved once needs neither.
    QBitArray m_dirty;         // changed since the last save
    QVector<quint8> m_origins; // ChangeOrigin per changed key; LocalEdit beyond its end

    // setPrimitiveValue() for the attribute at `index`, that of `key` (-1: unknown, logged).
    bool setPrimitiveValueAt(int index, const QString& key, const QVariant& value);

    bool isDirty(int index) const { return index < m_dirty.size() && m_dirty.testBit(index); }
    bool anyDirty() const { return !m_dirty.isEmpty() && m_dirty.count(true) > 0; }
    void setDirty(int index, bool dirty)
    {
        if (index >= m_dirty.size()) {
            if (!dirty)
                return;
            m_dirty.resize(m_values.size());
        }
        m_dirty.setBit(index, dirty);
    }
    ChangeOrigin originAt(int index) const
    {
        return index < m_origins.size() ? ChangeOrigin(m_origins[index]) : ChangeOrigin::LocalEdit;
    }
    void setOrigin(int index, ChangeOrigin origin)
    {
        if (index >= m_origins.size()) {
            if (origin == ChangeOrigin::LocalEdit)
                return;
            m_origins.resize(m_values.size(), quint8(ChangeOrigin::LocalEdit));
        }
        m_origins[index] = quint8(origin);
    }
    QHash<int, QVariant> m_eventOld;

    struct ObserverEntry
    {
        int token;
        int index; // -1: every key
        Observer observer;
    };
    std::shared_ptr<QList<ObserverEntry>> m_observers;
};
