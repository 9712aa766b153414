#include "store/ChangeSet.h"

QString changeOriginName(ChangeOrigin origin)
{
    switch (origin) {
    case ChangeOrigin::LocalEdit: return QStringLiteral("LocalEdit");
    case ChangeOrigin::Import: return QStringLiteral("Import");
    case ChangeOrigin::Merge: return QStringLiteral("Merge");
    }
    return {};
}

const ObjectChange* ChangeSet::find(const ObjectID& id) const
{
    for (const QList<ObjectChange>* list : {&inserted, &updated, &deleted, &refreshed})
        for (const ObjectChange& c : *list)
            if (c.objectID == id)
                return &c;
    return nullptr;
}
