#include "store/EntityDescription.h"

QList<const EntityDescription*> EntityDescription::concreteEntities() const
{
    QList<const EntityDescription*> result;
    if (!m_abstract)
        result.append(this);
    for (const EntityDescription* sub : m_subentities)
        result.append(sub->concreteEntities());
    return result;
}

bool EntityDescription::isKindOfEntity(const EntityDescription& other) const
{
    for (const EntityDescription* e = this; e; e = e->m_parent)
        if (e == &other)
            return true;
    return false;
}

QStringList EntityDescription::attributeNames() const
{
    QStringList names;
    names.reserve(m_attributes.size());
    for (const auto& a : m_attributes)
        names.append(a.name());
    return names;
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const
{
    const int i = indexOfAttribute(name);
    return i < 0 ? nullptr : &m_attributes.at(i);
}

const EntityDescription::FlagKeyList* EntityDescription::flagKeyList(const QString& name) const
{
    for (const FlagKeyList& list : m_flagKeyLists)
        if (list.name == name)
            return &list;
    return nullptr;
}
