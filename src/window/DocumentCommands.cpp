#include "window/DocumentCommands.h"

#include "import/DocumentJsonReader.h"
#include "model/DocumentSchema.h"
#include "store/ManagedObjectContext.h"

namespace {

QList<DocumentSchema*> documents(ManagedObjectContext* context, const QStringList& uids)
{
    QList<DocumentSchema*> list;
    if (!context)
        return list;
    for (const QString& uid : uids)
        if (DocumentSchema* doc = BaseSchema::zqGetRecord<DocumentSchema>(context, uid))
            list.append(doc);
    return list;
}

int saved(ManagedObjectContext* context, int changed)
{
    return context->zqSaveAndHandleError() ? changed : -1;
}

} // namespace

DocumentCommands::Validation DocumentCommands::validate(const QStringList& uids) const
{
    Validation v;
    for (const DocumentSchema* doc : documents(m_context, uids)) {
        v.clone = true;
        if (doc->zqIsArchived())
            ++v.archivedCount;
        else
            v.trash = true;
    }
    v.restore = v.deletePermanently = v.archivedCount > 0;
    return v;
}

int DocumentCommands::trash(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(m_context, uids))
        if (!doc->zqIsArchived()) {
            doc->setZqIsArchived(true);
            ++changed;
        }
    return saved(m_context, changed);
}

int DocumentCommands::restore(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(m_context, uids))
        if (doc->zqIsArchived()) {
            doc->setZqIsArchived(false);
            ++changed;
        }
    return saved(m_context, changed);
}

int DocumentCommands::deletePermanently(const QStringList& uids)
{
    if (!m_context)
        return -1;
    int changed = 0;
    for (DocumentSchema* doc : documents(m_context, uids))
        if (doc->zqIsArchived()) {
            doc->setZqIsDeleted(true);
            ++changed;
        }
    return changed ? saved(m_context, changed) : 0;
}

QStringList DocumentCommands::clone(const QStringList& uids)
{
    QStringList made;
    const QList<DocumentSchema*> originals = documents(m_context, uids);
    if (originals.isEmpty())
        return made;
    for (const DocumentSchema* original : originals) {
        const QVariantMap json = original->toJSONObject();
        auto* copy = BaseSchema::zqCreateRecord<DocumentSchema>(m_context);
        if (!copy)
            continue;
        DocumentJsonReader::fromJSONObject(*copy, json, {false, true});
        made.append(copy->uid());
    }
    return m_context->zqSaveAndHandleError() ? made : QStringList();
}
