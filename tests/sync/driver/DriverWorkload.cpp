#include "DriverWorkload.h"

#include "DriverLibrary.h"
#include "RecordDump.h"

#include "sync/SyncAssetInfo.h"
#include "sync/SyncAssetUrl.h"
#include "sync/SyncDataObserverCRDT.h"
#include "sync/SyncEntryHistory.h"

#include "model/DocumentSchema.h"
#include "model/SettingsSchema.h"
#include "model/TagSchema.h"

#include "foundation/DateUtils.h"
#include "foundation/Decimal.h"
#include "foundation/JsonWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

const QString kDocument = QString::fromUtf16(DocumentSchema::kEntityName);
const QString kTag = QString::fromUtf16(TagSchema::kEntityName);
const QString kSettings = QString::fromUtf16(SettingsSchema::kEntityName);

void fail(const QString& message)
{
    std::fprintf(stderr, "sync_driver: %s\n", qPrintable(message));
}

} // namespace

DriverWorkload::DriverWorkload(DriverLibrary& library, AckLog& log, QString name, quint64 seed, QString ackLogPath)
    : m_library(library), m_log(log), m_name(std::move(name)), m_seed(seed), m_random(seed)
{
    const QStringList documents = AckLog::createdUids(ackLogPath, kDocument);
    const QStringList tags = AckLog::createdUids(ackLogPath, kTag);
    m_ownDocuments = QSet<QString>(documents.cbegin(), documents.cend());
    m_ownTags = QSet<QString>(tags.cbegin(), tags.cend());
}

int DriverWorkload::uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

QString DriverWorkload::nextText(const QString& what)
{
    return QStringLiteral("%1 %2 %3-%4").arg(what, m_name).arg(m_seed).arg(++m_counter);
}

bool DriverWorkload::run(int operations, int maxBatch, int readEvery)
{
    ManagedObjectContext& moc = m_library.moc();
    int batchNumber = 0;
    for (int done = 0; done < operations; ++batchNumber) {
        const QString batch = QStringLiteral("%1.%2.%3").arg(m_name).arg(m_seed).arg(batchNumber);
        QList<Change> changes;
        const int size = std::min(uniform(1, maxBatch), operations - done);
        for (int i = 0; i < size; ++i)
            oneOperation(changes);
        done += size;
        for (const Change& change : std::as_const(changes))
            m_log.writeIntent(batch, change);

        if (!moc.zqSaveAndHandleError()) {
            fail(QStringLiteral("save failed in batch ") + batch);
            return false;
        }
        if (!m_library.waitForWrites(60000)) {
            fail(QStringLiteral("transaction of batch ") + batch + QStringLiteral(" not written"));
            return false;
        }
        for (const Change& change : std::as_const(changes)) {
            const auto [version, writer] = stampOf(change);
            m_log.writeAck(batch, change, version, writer);
        }
        if (readEvery > 0 && batchNumber % readEvery == readEvery - 1 && !m_library.readPass(120000)) {
            fail(QStringLiteral("read pass did not end"));
            return false;
        }
    }
    return true;
}

std::pair<qint64, QString> DriverWorkload::stampOf(const Change& change)
{
    // A creation is stamped as its title, a tag as its entry of the tag set.
    const QString key = change.key == u"_exists"         ? QStringLiteral("title")
                        : change.key.startsWith(u"tag:") ? QStringLiteral("tagsJson.") + change.key.mid(4)
                                                         : change.key;
    const QString client = m_library.engine().localClientId();
    for (ManagedObject* object :
         m_library.moc().zqFetch(change.entity, Predicate::parse(QStringLiteral("uid = %@"), {change.uid}))) {
        auto* record = dynamic_cast<BaseSchema*>(object);
        if (!record)
            continue;
        // A merge that came between the save and this look took the key over with a value of its
        // own: the stamp there is another write's, and this one's is below it.
        QVariant held;
        if (change.key == u"_exists")
            held = true;
        else if (change.key.startsWith(u"tag:"))
            held = recorddump::canonicalTags(*record).toStringList().contains(change.key.mid(4));
        else
            held = recorddump::canonicalValue(*record, change.key);
        if (zqJSONString(held) != zqJSONString(change.value))
            return {-1, QString()};
        const qint64 version = record->integerValue(QStringLiteral("syncTime_"));
        const SyncEntryHistory history =
            SyncEntryHistory::fromStored(version, record->dataValue(QStringLiteral("syncHistory_")));
        if (const auto stamp = history.stampOf(key, client))
            return {stamp->version, stamp->writer};
        return {version, client};
    }
    return {0, client}; // removed from the store (a purged tag)
}

void DriverWorkload::oneOperation(QList<Change>& changes)
{
    const int roll = uniform(0, 99);
    if (m_maxAssetBytes > 0 && uniform(0, 9) == 0)
        attachFile(changes);
    else if (m_purgeTags && uniform(0, 14) == 0)
        purgeTag(changes);
    else if (roll < 18)
        createDocument(changes);
    else if (roll < 50)
        editDocument(changes);
    else if (roll < 62)
        toggleTag(changes);
    else if (roll < 68)
        trashDocument(changes);
    else if (roll < 73)
        createTag(changes);
    else if (roll < 78)
        renameTag(changes);
    else if (roll < 80)
        trashTag(changes);
    else
        editSettings(changes);
}

BaseSchema* DriverWorkload::pickRecord(const QString& entity, const QSet<QString>& own, bool liveOnly)
{
    QList<BaseSchema*> all;
    QList<BaseSchema*> mine;
    for (ManagedObject* object : m_library.moc().zqFetch(entity)) {
        auto* record = dynamic_cast<BaseSchema*>(object);
        if (!record || record->entityName() != entity || (liveOnly && record->zqIsDeleted()))
            continue;
        all.append(record);
        if (own.contains(record->uid()))
            mine.append(record);
    }
    // Mostly the computer's own records, so that many keys have one writer whose last
    // acknowledged value must win; the rest are edits that race with the other computers.
    const QList<BaseSchema*>& from = (!mine.isEmpty() && uniform(0, 9) < 7) ? mine : all;
    if (from.isEmpty())
        return nullptr;
    return from.at(uniform(0, int(from.size()) - 1));
}

void DriverWorkload::note(QList<Change>& changes, const BaseSchema& record, const QString& key)
{
    noteValue(changes, record, key, recorddump::canonicalValue(record, key));
}

void DriverWorkload::noteValue(QList<Change>& changes, const BaseSchema& record, const QString& key,
                               const QVariant& value)
{
    changes.append(Change{record.entityName(), record.uid(), key, value});
}

void DriverWorkload::createDocument(QList<Change>& changes)
{
    auto* document = BaseSchema::zqCreateRecord<DocumentSchema>(&m_library.moc(), {}, nextText(QStringLiteral("doc")));
    if (!document)
        return;
    m_ownDocuments.insert(document->uid());
    document->setValue(QStringLiteral("gross"),
                       QVariant::fromValue(Decimal::fromString(QString::number(uniform(1, 999999)) + QStringLiteral(".")
                                                               + QString::number(uniform(10, 99)))));
    document->setValue(QStringLiteral("date"),
                       mura::dateFromDays(20240000 + uniform(1, 12) * 100 + uniform(1, 28)).value_or(QDateTime()));
    document->setValue(QStringLiteral("notes"), nextText(QStringLiteral("notes")));
    noteValue(changes, *document, QStringLiteral("_exists"), true);
    for (const QString& key :
         {QStringLiteral("title"), QStringLiteral("gross"), QStringLiteral("date"), QStringLiteral("notes")})
        note(changes, *document, key);
}

void DriverWorkload::editDocument(QList<Change>& changes)
{
    BaseSchema* document = pickRecord(kDocument, m_ownDocuments, false);
    if (!document)
        return createDocument(changes);
    QString key;
    switch (uniform(0, 4)) {
    case 0:
        key = QStringLiteral("title");
        document->setValue(key, nextText(QStringLiteral("title")));
        break;
    case 1:
        key = QStringLiteral("gross");
        document->setValue(
            key, QVariant::fromValue(Decimal::fromString(QString::number(uniform(-5000, 99999)) + QStringLiteral(".")
                                                         + QString::number(uniform(0, 9)))));
        break;
    case 2:
        key = QStringLiteral("date");
        document->setValue(key,
                           mura::dateFromDays(20250000 + uniform(1, 12) * 100 + uniform(1, 28)).value_or(QDateTime()));
        break;
    case 3:
        key = QStringLiteral("notes");
        document->setValue(key, nextText(QStringLiteral("notes")));
        break;
    default:
        // Clearing a value travels too.
        key = uniform(0, 1) == 0 ? QStringLiteral("notes") : QStringLiteral("gross");
        document->setValue(key, QVariant());
        break;
    }
    note(changes, *document, key);
}

void DriverWorkload::toggleTag(QList<Change>& changes)
{
    auto* document = dynamic_cast<DocumentSchema*>(pickRecord(kDocument, m_ownDocuments, false));
    BaseSchema* tag = pickRecord(kTag, m_ownTags, true);
    if (!document || !tag)
        return createTag(changes);
    const bool active = !document->zqTagsUIDList().contains(tag->uid());
    document->zqSetTag(tag->uid(), active);
    noteValue(changes, *document, QStringLiteral("tag:") + tag->uid(), active);
}

bool DriverWorkload::toggleTrash(QList<Change>& changes, const QString& entity, const QSet<QString>& own)
{
    BaseSchema* record = pickRecord(entity, own, false);
    if (!record)
        return false;
    record->setZqIsDeleted(!record->zqIsDeleted());
    note(changes, *record, QStringLiteral("deleted_"));
    note(changes, *record, QStringLiteral("archived"));
    return true;
}

void DriverWorkload::trashDocument(QList<Change>& changes)
{
    if (!toggleTrash(changes, kDocument, m_ownDocuments))
        createDocument(changes);
}

void DriverWorkload::createTag(QList<Change>& changes)
{
    auto* tag = BaseSchema::zqCreateRecord<TagSchema>(&m_library.moc(), {}, nextText(QStringLiteral("tag")));
    if (!tag)
        return;
    m_ownTags.insert(tag->uid());
    noteValue(changes, *tag, QStringLiteral("_exists"), true);
    note(changes, *tag, QStringLiteral("title"));
}

void DriverWorkload::renameTag(QList<Change>& changes)
{
    BaseSchema* tag = pickRecord(kTag, m_ownTags, false);
    if (!tag)
        return createTag(changes);
    tag->setValue(QStringLiteral("title"), nextText(QStringLiteral("tag")));
    note(changes, *tag, QStringLiteral("title"));
}

void DriverWorkload::trashTag(QList<Change>& changes)
{
    if (!toggleTrash(changes, kTag, m_ownTags))
        createTag(changes);
}

void DriverWorkload::editSettings(QList<Change>& changes)
{
    SettingsSchema* settings = SettingsSchema::zqSingleton(&m_library.moc());
    if (!settings)
        return;
    QString key;
    switch (uniform(0, 3)) {
    case 0:
        key = QStringLiteral("sTemplateReference");
        settings->setValue(key, nextText(QStringLiteral("ref")));
        break;
    case 1:
        key = QStringLiteral("sShowTag");
        settings->setValue(key, !settings->flagValue(key).value_or(false));
        break;
    case 2:
        key = QStringLiteral("sFinancialYearDay");
        settings->setValue(key, qint64(uniform(1, 28)));
        break;
    default: {
        key = QStringLiteral("sCurrency");
        static const QStringList codes{QStringLiteral("EUR"), QStringLiteral("USD"), QStringLiteral("CHF"),
                                       QStringLiteral("GBP")};
        settings->setValue(key, codes.at(uniform(0, int(codes.size()) - 1)));
        break;
    }
    }
    note(changes, *settings, key);
}

void DriverWorkload::attachFile(QList<Change>& changes)
{
    auto* document = dynamic_cast<DocumentSchema*>(pickRecord(kDocument, m_ownDocuments, true));
    if (!document)
        return createDocument(changes);
    QByteArray data(uniform(1, m_maxAssetBytes), Qt::Uninitialized);
    for (char& byte : data)
        byte = char(uniform(0, 255));
    const QString name = nextText(QStringLiteral("file")) + QStringLiteral(".pdf");
    SyncDataObserverCRDT& engine = m_library.engine();
    // As the library stores a document's file: the reference is set only once the file is complete.
    const qint64 index = engine.allocateAssetIndex();
    const QString client = engine.localClientId();
    const auto path = assetFilePath(engine.packagePath(), client, index, engine.extForStorage());
    if (!path || !engine.files().zqWriteDataAndWait(data, *path)) {
        fail(QStringLiteral("asset file not written"));
        return;
    }
    document->setValue(QStringLiteral("asset"),
                       assetUrl(client, index, assetInfo(data, name, QStringLiteral("application/pdf"))));
    note(changes, *document, QStringLiteral("asset"));
}

void DriverWorkload::purgeTag(QList<Change>& changes)
{
    // Only a tag of this computer whose deletion is saved, as a user empties the trash: a change of
    // the same save would never leave this computer.
    for (ManagedObject* object : m_library.moc().zqFetch(kTag)) {
        auto* tag = dynamic_cast<BaseSchema*>(object);
        if (!tag || !m_ownTags.contains(tag->uid()) || !tag->zqIsDeleted()
            || std::any_of(changes.cbegin(), changes.cend(), [&](const Change& c) { return c.uid == tag->uid(); }))
            continue;
        // Removed from the store, it stays a deleted record on every computer.
        noteValue(changes, *tag, QStringLiteral("deleted_"), true);
        m_ownTags.remove(tag->uid());
        m_library.moc().deleteObject(tag);
        return;
    }
    trashTag(changes);
}
