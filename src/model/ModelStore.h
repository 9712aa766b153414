#pragma once

#include "model/AppWorkspace.h"
#include "store/ManagedObjectContext.h"
#include "store/ManagedObjectModel.h"

#include <QString>

// Private child contexts of background work: made by ManagedObjectContext::zqPrivateMOC() (no undo
// manager) and pushed up with zqSaveToParent() (this context, then its parent).
using QYPrivateManagedObjectContext = ManagedObjectContext;

// Opens a library's store: the record classes registered, the model loaded from the bundle, the
// SQLite file at `sqlitePath`, and the returned main context carrying `workspace` under "workspace".
// Throws as the store setup does (XLogThrowException for the model, CoreDataError for the store).
ManagedObjectContextPtr setupStore(const QString& sqlitePath, const AppWorkspacePtr& workspace,
                                   const QString& bundlePath = ManagedObjectModel::mainBundlePath());

// The library's workspace: the root context's, reached through the parents. Nothing (logged) when
// the root has none.
AppWorkspacePtr workspaceOf(const ManagedObjectContext* context);
// Stores the workspace in the context and every parent.
void setWorkspace(ManagedObjectContext* context, const AppWorkspacePtr& workspace);
