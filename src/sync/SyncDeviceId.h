#pragma once

#include <QString>

#include <memory>

class SyncServices;

// The id of this installation: made once and kept in the user defaults under "did". It marks the
// per-device settings record and goes into new identity files.
QString syncDeviceId();

// The sync engine's services for the records (device id, asset URL parts), to be registered.
std::shared_ptr<SyncServices> makeSyncServices();
