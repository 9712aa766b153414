// Tags of a document: the uids of its TagSchema records as the keys of the JSON object `tagsJson`.
#include "model/DocumentSchema.h"

#include "foundation/Identifiers.h"
#include "foundation/JsonWriter.h"
#include "foundation/MuraLogger.h"
#include "model/AttributeKeys.h"
#include "model/FetchPredicates.h"
#include "model/ModelStore.h"
#include "model/ModelUtilities.h"
#include "model/TagSchema.h"
#include "store/FlagKeys.h"
#include "store/Predicate.h"

#include <QCollator>

#include <algorithm>

namespace {

// uid -> assigned; true/false, and the numbers 1 and 0 that older writers used. Anything else
// spoils the whole object.
std::optional<bool> tagFlag(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::LongLong && (v.toLongLong() == 0 || v.toLongLong() == 1))
        return v.toLongLong() == 1;
    return std::nullopt;
}

std::optional<QMap<QString, bool>> decodeTags(const QByteArray& data)
{
    if (data.isNull())
        return std::nullopt;
    auto tags = model::decodeJsonObject<bool>(data, &tagFlag);
    if (!tags)
        return std::nullopt;
    return std::move(*tags);
}

QByteArray encodeTags(const QMap<QString, bool>& tags)
{
    QVariantMap map;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        map.insert(it.key(), it.value());
    return jsonData(map);
}

// getOrCreateTagUID without the save: `made` is set when a new tag was made, and the caller saves.
std::optional<QString> findOrMakeTagUID(ManagedObjectContext* moc, const QString& title, bool create, bool& made);

} // namespace

QStringList DocumentSchema::zqTagsUIDList() const
{
    // The store's reading, so that fetches by tag give the same answer.
    return flagkeys::members(dataValue(attr::tagsJson));
}

void DocumentSchema::zqTagsSetByUID(const QStringList& uids)
{
    QMap<QString, bool> tags;
    for (const QString& uid : uids)
        tags.insert(uid, true);
    setValue(attr::tagsJson, encodeTags(tags));
}

QList<TagSchema*> DocumentSchema::zqTags() const
{
    const QStringList uids = zqTagsUIDList();
    ManagedObjectContext* moc = managedObjectContext();
    if (!moc) {
        MuraLogger::warning(QStringLiteral("#tags no moc found for ") + QString::fromUtf8(dataValue(attr::tagsJson)));
        return {};
    }
    if (uids.isEmpty())
        return {};
    QVariantList arguments;
    for (const QString& uid : uids)
        arguments.append(uid);
    const auto found =
        fetchDirect(moc, QString::fromUtf16(TagSchema::kEntityName),
                    Predicate::parse(QStringLiteral("(uid IN %@) AND ") + kNotDeletedPredicate, {QVariant(arguments)}));
    QList<TagSchema*> tags;
    if (found)
        for (ManagedObject* object : *found)
            if (auto* tag = dynamic_cast<TagSchema*>(object))
                tags.append(tag);
    if (tags.size() != uids.size())
        MuraLogger::warning(QStringLiteral("#tags uid count ") + QString::number(uids.size())
                            + QStringLiteral(" does not match tags count ") + QString::number(tags.size())
                            + QStringLiteral(". Should be ") + uids.join(QStringLiteral(", ")));
    return tags;
}

void DocumentSchema::setZqTags(const QList<TagSchema*>& tags)
{
    QStringList uids;
    for (const TagSchema* tag : tags)
        if (tag && !tag->uid().isEmpty())
            uids.append(tag->uid());
    zqTagsSetByUID(uids);
}

void DocumentSchema::zqSetTag(const QString& uid, bool active)
{
    QMap<QString, bool> tags = decodeTags(dataValue(attr::tagsJson)).value_or(QMap<QString, bool>());
    if (active)
        tags.insert(uid, true);
    else
        tags.remove(uid);
    setValue(attr::tagsJson, encodeTags(tags));
}

void DocumentSchema::zqTagsSetByString(const QStringList& titles)
{
    // New tags are saved together, once: a save for each would be a change (and a rebuild of
    // every tag list) for each.
    ManagedObjectContext* moc = managedObjectContext();
    QStringList uids;
    bool made = false;
    for (const QString& title : titles)
        if (const std::optional<QString> uid = findOrMakeTagUID(moc, title, true, made))
            uids.append(*uid);
    if (made)
        moc->zqSaveAndHandleError();
    zqTagsSetByUID(uids);
}

QString DocumentSchema::zqTagsAsCommaSeparatedString() const
{
    QStringList titles;
    for (const TagSchema* tag : zqTags())
        if (!tag->title().isEmpty())
            titles.append(tag->title());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(titles.begin(), titles.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return titles.join(QStringLiteral(", "));
}

std::optional<QString> getOrCreateTagUID(ManagedObjectContext* moc, const QString& title, bool create)
{
    bool made = false;
    std::optional<QString> uid = findOrMakeTagUID(moc, title, create, made);
    // Saved outside the tag cache's lock: a save waits for the parent's queue, whose thread may
    // itself be waiting for this lock.
    if (made)
        moc->zqSaveAndHandleError();
    return uid;
}

namespace {

std::optional<QString> findOrMakeTagUID(ManagedObjectContext* moc, const QString& title, bool create, bool& made)
{
    if (!moc) {
        MuraLogger::warning(QStringLiteral("No managed object context provided"));
        return std::nullopt;
    }
    if (title.isEmpty()) {
        MuraLogger::warning(QStringLiteral("Attempted to get or create tag with empty title"));
        return std::nullopt;
    }
    const AppWorkspacePtr workspace = workspaceOf(moc);
    if (!workspace) {
        MuraLogger::warning(QStringLiteral("No workspace found for managed object context"));
        return std::nullopt;
    }
    QString uid;
    {
        std::lock_guard lock(workspace->tagCacheLock);
        const auto cached = workspace->tagCache.constFind(title);
        if (cached != workspace->tagCache.constEnd()) {
            // A tag deleted (or renamed away and deleted) since it was cached must not be reused:
            // documents would get a tag no list shows.
            const TagSchema* tag = BaseSchema::zqGetRecordForce<TagSchema>(moc, cached.value());
            if (!tag || !tag->zqIsDeleted())
                return cached.value();
            workspace->tagCache.remove(title);
        }
        if (const TagSchema* tag = BaseSchema::recordWithTitle<TagSchema>(moc, title)) {
            workspace->tagCache.insert(title, tag->uid());
            return tag->uid();
        }
        if (!create)
            return std::nullopt;
        const TagSchema* tag = BaseSchema::zqCreateRecord<TagSchema>(moc, zqUUID(), title);
        if (!tag)
            return std::nullopt;
        uid = tag->uid();
        workspace->tagCache.insert(title, uid);
    }
    made = true;
    return uid;
}

} // namespace
