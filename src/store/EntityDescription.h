#pragma once

#include "store/AttributeDescription.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An entity of the model: its attributes (the parent's first, then its own), whether it is
// abstract, its parent and sub-entities, and the indexes its table gets.
class EntityDescription
{
public:
    const QString& name() const { return m_name; }
    bool isAbstract() const { return m_abstract; }
    const EntityDescription* superentity() const { return m_parent; }
    // Direct sub-entities.
    const QList<const EntityDescription*>& subentities() const { return m_subentities; }
    // This entity (unless abstract) and every concrete entity below it.
    QList<const EntityDescription*> concreteEntities() const;
    // True when this entity is `other` or descends from it.
    bool isKindOfEntity(const EntityDescription& other) const;

    const QList<AttributeDescription>& attributes() const { return m_attributes; }
    QStringList attributeNames() const;
    int attributeCount() const { return int(m_attributes.size()); }
    // -1 when the entity has no such attribute.
    int indexOfAttribute(const QString& name) const { return m_index.value(name, -1); }
    const AttributeDescription* attribute(const QString& name) const;
    const AttributeDescription& attributeAt(int index) const { return m_attributes.at(index); }
    // Attribute indexes in the order of their names, for lists and maps keyed by name.
    const QList<int>& attributeOrderByName() const { return m_orderByName; }
    // Index of the "uid" attribute, -1 when the entity has none.
    int uidIndex() const { return m_uidIndex; }

    // Each index is a list of attribute names (a compound index when more than one).
    const QList<QStringList>& indexes() const { return m_indexes; }

    // A key whose value is a list of texts read from a binary attribute holding a JSON object of
    // flags (see FlagKeys.h), e.g. the tag uids of a document. Predicates take it in
    // `value IN key` and `key.@count`; it has no column of its own.
    struct FlagKeyList
    {
        QString name;
        int attribute = -1; // index of the binary attribute
    };
    // nullptr when the entity has no list key of that name.
    const FlagKeyList* flagKeyList(const QString& name) const;

private:
    friend class ManagedObjectModel;
    QString m_name;
    bool m_abstract = false;
    const EntityDescription* m_parent = nullptr;
    QList<const EntityDescription*> m_subentities;
    QList<AttributeDescription> m_attributes;
    QHash<QString, int> m_index;
    QList<int> m_orderByName;
    int m_uidIndex = -1;
    QList<QStringList> m_indexes;
    QList<FlagKeyList> m_flagKeyLists;
};
