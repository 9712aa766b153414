#include "sync/SyncEntityCache.h"

#include "model/BaseSchema.h"

#include "store/ManagedObjectContext.h"

void SyncEntityCache::startPass(ManagedObjectContext& moc, bool freshBuild)
{
    m_records.clear();
    m_askStore = true;
    if (freshBuild) {
        // A fresh build normally starts from an empty store and then never asks it for records; a
        // store that already holds some (records made before the first read ended) is asked.
        FetchRequest request(QString::fromUtf16(BaseSchema::kEntityName));
        request.fetchLimit = 1;
        m_askStore = moc.countForFetchRequest(request).value_or(1) > 0;
    }
}

BaseSchema* SyncEntityCache::find(const QString& uid, ManagedObjectContext& moc)
{
    if (BaseSchema* cached = m_records.value(uid))
        return cached;
    if (!m_askStore)
        return nullptr;
    BaseSchema* record = fromStore(uid, moc);
    if (record)
        m_records.insert(uid, record);
    return record;
}

BaseSchema* SyncEntityCache::fromStore(const QString& uid, ManagedObjectContext& moc)
{
    return BaseSchema::zqGetRecordForce<BaseSchema>(&moc, uid);
}

void SyncEntityCache::insert(const QString& uid, BaseSchema* record)
{
    m_records.insert(uid, record);
}
