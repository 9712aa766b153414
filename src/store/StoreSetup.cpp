/*
 * Builds a main-queue context in a fixed chain: find the model, read it, open the SQLite store
 * with it, then wrap the store in a context and give that its user info and undo manager. A failed
 * step throws before the next one runs, so the caller gets no half-built context.
 */
#include "store/StoreSetup.h"

#include "foundation/MuraLogger.h"
#include "foundation/QYUndoManager.h"
#include "foundation/XLogThrowException.h"

ManagedObjectContextPtr zqSetupCoreDataStack(const QString& sqlitePath, const QString& bundlePath,
                                             const QVariant& workspace)
{
    const QString modelPath = ManagedObjectModel::modelPathInBundle(bundlePath);
    if (modelPath.isEmpty())
        throw XLogThrowException::logged(QStringLiteral("Error finding model in bundle"));
    StoreResult<ManagedObjectModelPtr> model = ManagedObjectModel::fromFile(modelPath);
    if (!model) {
        // The reason goes to the debug log only; the exception names just the path.
        MuraLogger::debug(QStringLiteral("model problem: ") + model.error().description);
        throw XLogThrowException::logged(QStringLiteral("Error loading model from bundle at ") + modelPath);
    }
    auto store = PersistentStore::open(sqlitePath, *model);
    if (!store) {
        MuraLogger::error(QStringLiteral("Error adding persistent store: ") + store.error().description);
        // This throws a plain enum value, so a handler for std::exception does not catch it.
        throw CoreDataError::problemsWithStore;
    }
    ManagedObjectContextPtr context =
        ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::MainQueue, *store);
    // The default argument is an invalid QVariant, which leaves the "workspace" entry unset.
    if (workspace.isValid())
        context->setUserInfoValue(QStringLiteral("workspace"), workspace);
    auto undo = std::make_shared<QYUndoManager>();
    undo->setGroupsByEvent(true);
    context->setUndoManager(std::shared_ptr<UndoManager>(undo));
    return context;
}
