#pragma once

#include "store/ManagedObjectContext.h"

#include <QString>
#include <QVariant>

// Errors of the store setup that are not only a message.
enum class CoreDataError { missingModel, problemsWithStore };

// Loads the model from `bundlePath` ("<bundle>/model/model.json"), opens the SQLite store at
// `sqlitePath` and returns the main context, with `workspace` under "workspace" in its user info.
// Throws XLogThrowException for a missing or unreadable model and CoreDataError::problemsWithStore
// when the store cannot be opened; each failure is logged at error level first.
ManagedObjectContextPtr zqSetupCoreDataStack(const QString& sqlitePath,
                                             const QString& bundlePath = ManagedObjectModel::mainBundlePath(),
                                             const QVariant& workspace = {});
