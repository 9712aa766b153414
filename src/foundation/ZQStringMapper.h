#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A two-way map between internal and external names (record kinds, attribute names of the sync
// files). Built from (internal, external) pairs; where a name occurs twice on one side, the later
// pair wins in that direction.
class ZQStringMapper
{
public:
    using Pair = std::pair<QString, QString>;

    explicit ZQStringMapper(const QList<Pair>& pairs);

    std::optional<QString> external(const QString& internalName) const;
    std::optional<QString> internal(const QString& externalName) const;

    const QHash<QString, QString>& intToExtDict() const { return m_intToExt; }
    const QHash<QString, QString>& extToIntDict() const { return m_extToInt; }

private:
    QHash<QString, QString> m_intToExt;
    QHash<QString, QString> m_extToInt;
};
