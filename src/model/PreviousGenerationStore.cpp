#include "model/PreviousGenerationStore.h"

#include "foundation/FileUtils.h"
#include "foundation/MuraLogger.h"
#include "foundation/VariantNumber.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kStoreFileName = QStringLiteral("Database.sqlite");

// The files SQLite keeps beside a database: a store may have been closed with its write-ahead log
// or a hot journal still there, and their pages belong to it.
const QStringList kCompanionSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArrayView("SQLite format 3\0", 16);
}

OldStoreError storeError(OldStoreError::Code code, const QString& message)
{
    MuraLogger::error(QStringLiteral("Error setupTabrino1CoreDataStack: ") + message);
    return OldStoreError{code, message};
}

} // namespace

QVariant OldRecord::value(const QString& name) const
{
    const int index = entity ? entity->indexOfAttribute(name) : -1;
    return index < 0 ? QVariant() : values.value(index);
}

std::optional<QString> OldRecord::text(const QString& name) const
{
    const QVariant v = value(name);
    if (AttributeDescription::isAbsent(v) || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return AttributeDescription::textOf(v);
}

std::optional<QDateTime> OldRecord::date(const QString& name) const
{
    const QVariant v = value(name);
    if (AttributeDescription::isAbsent(v) || v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
        return std::nullopt;
    return v.toDateTime();
}

std::optional<Decimal> OldRecord::decimal(const QString& name) const
{
    const QVariant v = value(name);
    if (AttributeDescription::isAbsent(v) || !v.canConvert<Decimal>())
        return std::nullopt;
    const Decimal d = v.value<Decimal>();
    if (d.isNaN())
        return std::nullopt;
    return d;
}

bool OldRecord::flag(const QString& name) const
{
    const QVariant v = value(name);
    switch (numberKindOf(v)) {
    case NumberKind::None: return v.typeId() == QMetaType::Bool && v.toBool();
    case NumberKind::Signed: return v.toLongLong() == 1;
    case NumberKind::Unsigned: return v.toULongLong() == 1;
    case NumberKind::Decimal: return v.value<Decimal>() == Decimal(1);
    case NumberKind::Float:
    case NumberKind::Double: return v.toDouble() == 1.0;
    }
    return false;
}

qint64 OldRecord::relation(const QString& name) const
{
    const QVariant v = value(name);
    if (AttributeDescription::isAbsent(v))
        return 0;
    bool ok = false;
    const qint64 key = v.toLongLong(&ok);
    return ok && key > 0 ? key : 0;
}

QString PreviousGenerationStore::modelPathInBundle(const QString& bundlePath)
{
    return bundlePath.isEmpty() ? QString() : bundlePath + QStringLiteral("/model/migration.json");
}

bool PreviousGenerationStore::isPreviousGenerationPackage(const QString& packagePath)
{
    return !packagePath.isEmpty() && zqIsReadableFile(packagePath + u'/' + kStoreFileName);
}

OldStoreResult<std::unique_ptr<PreviousGenerationStore>>
PreviousGenerationStore::setupTabrino1CoreDataStack(const QString& sqlitePath, const QString& bundlePath)
{
    auto model = ManagedObjectModel::fromFile(modelPathInBundle(bundlePath));
    if (!model) {
        MuraLogger::error(QStringLiteral("Error loading model from bundle"));
        return Failure{OldStoreError{OldStoreError::Code::missingModel, model.error().description}};
    }
    if (!zqIsReadableFile(sqlitePath))
        return Failure{
            storeError(OldStoreError::Code::notAStore, sqlitePath + QStringLiteral(" is not a readable file"))};
    if (!hasSqliteHeader(sqlitePath))
        return Failure{
            storeError(OldStoreError::Code::notAStore, sqlitePath + QStringLiteral(" is not an SQLite database"))};

    std::unique_ptr<PreviousGenerationStore> store(new PreviousGenerationStore);
    store->m_model = *model;
    if (!store->m_copy.isValid())
        return Failure{
            storeError(OldStoreError::Code::cannotOpen,
                       QStringLiteral("no temporary folder for a working copy: ") + store->m_copy.errorString())};
    const QString copy = store->m_copy.filePath(kStoreFileName);
    if (!QFile::copy(sqlitePath, copy))
        return Failure{storeError(OldStoreError::Code::cannotOpen, QStringLiteral("cannot copy ") + sqlitePath)};
    for (const QString& suffix : kCompanionSuffixes) {
        if (QFileInfo::exists(sqlitePath + suffix) && !QFile::copy(sqlitePath + suffix, copy + suffix))
            return Failure{
                storeError(OldStoreError::Code::cannotOpen, QStringLiteral("cannot copy ") + sqlitePath + suffix)};
    }
    auto opened = PersistentStore::open(copy, store->m_model);
    if (!opened)
        return Failure{storeError(OldStoreError::Code::cannotOpen, opened.error().description)};
    store->m_store = *opened;
    return store;
}

PreviousGenerationStore::~PreviousGenerationStore()
{
    m_store.reset(); // closes the copy before its folder goes
}

OldStoreResult<QList<OldRecord>> PreviousGenerationStore::fetch(const QString& entityName)
{
    return fetch(entityName, 0, 0);
}

OldStoreResult<QList<OldRecord>> PreviousGenerationStore::fetch(const QString& entityName, qint64 keysFrom,
                                                                qint64 limit)
{
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity)
        return Failure{OldStoreError{OldStoreError::Code::cannotRead, QStringLiteral("no entity ") + entityName}};
    PersistentStore::Query query;
    query.entity = entity;
    query.keysFrom = keysFrom;
    query.limit = limit;
    auto rows = m_store->fetch(query);
    if (!rows)
        return Failure{OldStoreError{OldStoreError::Code::cannotRead, rows.error().description}};
    QList<OldRecord> records;
    records.reserve(rows->size());
    for (PersistentStore::Row& row : *rows)
        records.append(OldRecord{row.entity, row.key, std::move(row.values)});
    return records;
}
