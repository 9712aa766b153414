#include "library/ServiceRegistration.h"

#include "library/LibraryServicesBridge.h"

#include "sync/SyncDeviceId.h"

#include "model/SyncServices.h"

void registerServices()
{
    ServiceSlot<SyncServices>::set(makeSyncServices());
    ServiceSlot<LibraryServices>::set(std::make_shared<LibraryServicesBridge>());
}
