#include "store/ObjectID.h"

#include "store/EntityDescription.h"

QString ObjectID::uriRepresentation() const
{
    return QStringLiteral("x-zq://%1/%2%3")
        .arg(m_entity ? m_entity->name() : QString(), m_temporary ? QStringLiteral("t") : QStringLiteral("p"))
        .arg(m_key);
}
