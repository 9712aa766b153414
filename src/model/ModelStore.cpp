#include "model/ModelStore.h"

#include "foundation/MuraLogger.h"
#include "model/RecordClassRegistry.h"
#include "store/StoreSetup.h"

namespace {
const QString kWorkspaceKey = QStringLiteral("workspace");
}

ManagedObjectContextPtr setupStore(const QString& sqlitePath, const AppWorkspacePtr& workspace,
                                   const QString& bundlePath)
{
    RecordClassRegistry::registerAll();
    return zqSetupCoreDataStack(sqlitePath, bundlePath, QVariant::fromValue(workspace));
}

AppWorkspacePtr workspaceOf(const ManagedObjectContext* context)
{
    if (!context)
        return {};
    if (const ManagedObjectContextPtr parent = context->parent())
        return workspaceOf(parent.get());
    const QVariant stored = context->userInfoValue(kWorkspaceKey);
    if (stored.metaType() == QMetaType::fromType<AppWorkspacePtr>()) {
        if (AppWorkspacePtr workspace = stored.value<AppWorkspacePtr>())
            return workspace;
    }
    MuraLogger::warning(QStringLiteral("Error: Workspace not set in userInfo of NSManagedObjectContext"));
    return {};
}

void setWorkspace(ManagedObjectContext* context, const AppWorkspacePtr& workspace)
{
    if (!context)
        return;
    if (const ManagedObjectContextPtr parent = context->parent())
        setWorkspace(parent.get(), workspace);
    context->setUserInfoValue(kWorkspaceKey, QVariant::fromValue(workspace));
}
