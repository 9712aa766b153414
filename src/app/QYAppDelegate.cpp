#include "app/QYAppDelegate.h"

#include "app/AppIdentity.h"
#include "app/BindingTransformers.h"
#include "app/Updater.h"

#include "sync/SyncDeviceId.h"

#include "model/Context.h"

#include "foundation/Identifiers.h"
#include "foundation/UserDefaults.h"

ProcessContextSetup::ProcessContextSetup()
{
    Context::install(std::make_shared<Context>(ContextInfo{AppIdentity::kTeamId + QStringLiteral(".tabrino"),
                                                           AppIdentity::kTeamId + QStringLiteral(".quenby")}));
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.stringForKey(QStringLiteral("cid")).isEmpty()) {
        defaults.setValue(QStringLiteral("cid"), zqUUID());
        defaults.synchronize();
    }
}

void QYAppDelegate::applicationDidFinishLaunching(const CommandLine& commandLine)
{
    Updater::shared().start();
    CocoaAppDelegate::applicationDidFinishLaunching(commandLine);
    bindingtransformers::registerAll();
}

QString QYAppDelegate::deviceId()
{
    return syncDeviceId();
}
