#include "model/SyncServices.h"

#include "foundation/Identifiers.h"
#include "foundation/MuraLogger.h"

QString currentDeviceId()
{
    if (auto services = syncServices()) {
        const QString id = services->deviceId();
        if (!id.isEmpty())
            return id;
    }
    // Without the sync engine (tools, tests) the run's own identifier stands in, so that records
    // still get a stable device id for this process.
    MuraLogger::warning(QStringLiteral("#sync no device id service, using the instance id"));
    return zqInstanceUID();
}
