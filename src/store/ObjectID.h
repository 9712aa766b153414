#pragma once

#include <QHash>
#include <QMetaType>
#include <QString>

class EntityDescription;

// Identity of a record inside one store. The key is unique in the store across all entities and is
// given when the record is inserted; the id stays temporary until the record reaches the store.
// Ids compare by key only, so a record keeps its identity when its id becomes permanent.
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const EntityDescription* entity, qint64 key, bool temporary)
        : m_entity(entity), m_key(key), m_temporary(temporary)
    {
    }

    bool isNull() const { return m_key == 0; }
    bool isTemporary() const { return m_temporary; }
    qint64 key() const { return m_key; }
    const EntityDescription* entity() const { return m_entity; }
    // "x-zq://<entity>/<p|t><key>"
    QString uriRepresentation() const;

    bool operator==(const ObjectID& other) const { return m_key == other.m_key; }
    bool operator!=(const ObjectID& other) const { return m_key != other.m_key; }

private:
    const EntityDescription* m_entity = nullptr;
    qint64 m_key = 0;
    bool m_temporary = true;
};

inline size_t qHash(const ObjectID& id, size_t seed = 0)
{
    return qHash(id.key(), seed);
}

Q_DECLARE_METATYPE(ObjectID)
