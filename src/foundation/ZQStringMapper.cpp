#include "foundation/ZQStringMapper.h"

ZQStringMapper::ZQStringMapper(const QList<Pair>& pairs)
{
    for (const auto& [internalName, externalName] : pairs) {
        m_intToExt.insert(internalName, externalName);
        m_extToInt.insert(externalName, internalName);
    }
}

std::optional<QString> ZQStringMapper::external(const QString& internalName) const
{
    const auto it = m_intToExt.constFind(internalName);
    if (it == m_intToExt.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> ZQStringMapper::internal(const QString& externalName) const
{
    const auto it = m_extToInt.constFind(externalName);
    if (it == m_extToInt.constEnd())
        return std::nullopt;
    return *it;
}
