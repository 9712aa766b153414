#pragma once

#include "library/LibraryServicesBridge.h"

#include "sync/SyncDeviceId.h"

#include "model/SyncServices.h"

#include "foundation/ScopedService.h"

namespace librarytest {

// The services the application registers at start-up, registered for one test.
struct RegisteredServices
{
    ScopedService<SyncServices> sync{makeSyncServices()};
    ScopedService<LibraryServices> library{std::make_shared<LibraryServicesBridge>()};
};

} // namespace librarytest
