#include "library/ServiceRegistration.h"

#include "library/LibraryServicesBridge.h"
#include "library/LibraryTransformerEnvironment.h"

#include "sync/SyncDeviceId.h"

#include "model/SyncServices.h"

void registerServices()
{
    ServiceSlot<SyncServices>::set(makeSyncServices());
    ServiceSlot<LibraryServices>::set(std::make_shared<LibraryServicesBridge>());
    ServiceSlot<TransformerEnvironment>::set(std::make_shared<LibraryTransformerEnvironment>());
}
