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

void ChangeSet::summarizeOrigins()
{
    bool first = true;
    mixedOrigins = false;
    for (const QList<ObjectChange>* list : {&inserted, &updated, &deleted, &refreshed})
        for (const ObjectChange& c : *list) {
            auto note = [&](ChangeOrigin o) {
                if (first) {
                    origin = o;
                    first = false;
                } else if (o != origin) {
                    mixedOrigins = true;
                }
            };
            for (ChangeOrigin o : c.keyOrigins)
                note(o);
            note(c.origin);
        }
    if (mixedOrigins)
        origin = ChangeOrigin::LocalEdit;
}
