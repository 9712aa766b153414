#pragma once

#include "store/ManagedObjectContext.h"

#include <QString>

#include <memory>
#include <optional>

// What the sync engine needs of the library document that owns it. The library document
// implements it; tests drive the engine with a small stand-in.
class SyncLibraryHost
{
public:
    virtual ~SyncLibraryHost() = default;

    // The package folder; empty when the library has none.
    virtual QString packagePath() const = 0;
    // The library's main context once its store is open; nullptr before.
    virtual ManagedObjectContextPtr mainContext() const = 0;

    // The library shows no unsaved changes afterwards (main thread).
    virtual void updateChangeCountCleared() {}
    // Expires with the library, for work queued on the main thread that may run after it is gone;
    // nothing when the host outlives every such task (as test hosts do).
    virtual std::optional<std::weak_ptr<const void>> hostLifetime() const { return std::nullopt; }
    // Reads what migrateSettings() takes from files, on the sync queue just before it, so that
    // the main thread does not wait for the disk or a large file.
    virtual void readSettingsForMigration() {}
    // The end of the first read of a library, on the main thread in this order.
    virtual void migrateSettings() {}
    virtual void finishLoading() {}

    // The library's duplicate cache (asset size and checksum to document uid).
    virtual void duplicatesFillCache(ManagedObjectContext& /*moc*/) {}
    virtual void setDuplicate(const QString& /*assetUrl*/, const QString& /*uid*/) {}
    virtual void replaceDuplicate(const QString& /*oldAssetUrl*/, const QString& /*newAssetUrl*/,
                                  const QString& /*uid*/)
    {
    }
    virtual void removeDuplicates(const QString& /*uid*/) {}
};
