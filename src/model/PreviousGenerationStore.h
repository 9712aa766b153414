#pragma once

#include "foundation/Decimal.h"
#include "foundation/Result.h"
#include "store/ManagedObjectModel.h"
#include "store/PersistentStore.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

// Why an old store could not be read.
struct OldStoreError
{
    enum class Code {
        missingModel, // the description of the old model is not in the bundle or does not load
        notAStore,    // "Database.sqlite" is missing, unreadable or not an SQLite database
        cannotOpen,   // SQLite or the store refused it (damaged, or tables of another model)
        cannotRead,   // a fetch failed part way
    };
    Code code = Code::notAStore;
    QString message;
};

template <class T>
using OldStoreResult = Result<T, OldStoreError>;

// One row of the old store: the values of its entity's attributes. A to-one relation is an integer
// column holding the key of the row it points at; the two relations that are to-many on both sides
// (a document's banks and tags) have link tables of their own ("DocumentEntityBanks",
// "DocumentEntityTags"); the other to-many relations are the inverse of a to-one column.
class OldRecord
{
public:
    const EntityDescription* entity = nullptr;
    qint64 key = 0;
    QVector<QVariant> values;

    QVariant value(const QString& name) const;
    // Nothing for an absent value (or one of another type).
    std::optional<QString> text(const QString& name) const;
    std::optional<QDateTime> date(const QString& name) const;
    std::optional<Decimal> decimal(const QString& name) const;
    // A flag is set only when its number equals YES (1); absent, 0, 2 or a fraction are not set.
    bool flag(const QString& name) const;
    // The key of the related row; 0 when there is none.
    qint64 relation(const QString& name) const;
};

// The store of a library of the previous generation, opened for reading only. The file itself is
// never opened: opening upgrades a store in place (tables of entities that an older version of
// the old model lacked are added) and switches its journal, so a working copy (with the journal
// files beside it) is made in a temporary folder and opened instead. The old package stays as it
// is, byte for byte, whatever happens.
class PreviousGenerationStore
{
public:
    // The model description of the old generation in a bundle: "<bundle>/model/migration.json".
    static QString modelPathInBundle(const QString& bundlePath);

    // A package of the previous generation holds a readable file (not a folder) "Database.sqlite".
    static bool isPreviousGenerationPackage(const QString& packagePath);

    // Opens the old store at `sqlitePath`. Failures are logged at error level: "Error loading
    // model from bundle" for the model, "Error setupTabrino1CoreDataStack: " and the reason for
    // the store.
    static OldStoreResult<std::unique_ptr<PreviousGenerationStore>>
    setupTabrino1CoreDataStack(const QString& sqlitePath,
                               const QString& bundlePath = ManagedObjectModel::mainBundlePath());

    ~PreviousGenerationStore();
    PreviousGenerationStore(const PreviousGenerationStore&) = delete;
    PreviousGenerationStore& operator=(const PreviousGenerationStore&) = delete;

    // Every row of the entity and its sub-entities, in the order the store keeps them.
    OldStoreResult<QList<OldRecord>> fetch(const QString& entityName);
    // A stretch of them: at most `limit` rows from the key `keysFrom` on, in key order.
    OldStoreResult<QList<OldRecord>> fetch(const QString& entityName, qint64 keysFrom, qint64 limit);

    const ManagedObjectModel& model() const { return *m_model; }

private:
    PreviousGenerationStore() = default;
    ManagedObjectModelPtr m_model;
    QTemporaryDir m_copy;
    PersistentStorePtr m_store;
};
