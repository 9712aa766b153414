#pragma once

#include "store/EntityDescription.h"
#include "store/StoreError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ManagedObjectModel;
using ManagedObjectModelPtr = std::shared_ptr<const ManagedObjectModel>;

// The entities of a store, loaded from a JSON description:
//   {"entities":[{"name":"BaseSchema","abstract":true,"attributes":[{"name":"archived","type":"boolean"}]},
//                {"name":"DocumentSchema","parent":"BaseSchema","attributes":[...],"indexes":[["contact"],["date"]]}]}
// An entity may also name list keys read from one of its binary attributes (EntityDescription::
// FlagKeyList): "flagKeyLists":[{"name":"zqTagsUIDList","attribute":"tagsJson"}].
// A parent may be listed after its children. Immutable once loaded; shared between threads.
class ManagedObjectModel
{
public:
    // InvalidModel when the text is not a valid model (unknown type, duplicate or missing names, a
    // parent that does not exist, a cycle, an index over an unknown attribute) or the file does
    // not read.
    static StoreResult<ManagedObjectModelPtr> fromJson(const QByteArray& json);
    static StoreResult<ManagedObjectModelPtr> fromFile(const QString& path);

    // The bundle the program carries its resources in (":" — compiled in), and the folder of the
    // same resources in the source tree.
    static QString mainBundlePath();
    static QString sourceBundlePath();
    // Path of the model resource inside a bundle: "<bundle>/model/model.json", or an empty text
    // when the bundle holds none.
    static QString modelPathInBundle(const QString& bundlePath);

    const EntityDescription* entity(const QString& name) const;
    QList<const EntityDescription*> entities() const;
    QStringList entityNames() const;

private:
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    QHash<QString, const EntityDescription*> m_byName;
};
