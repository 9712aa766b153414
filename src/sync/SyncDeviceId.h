#pragma once

#include <QString>

// The id of this installation: made once and kept in the user defaults under "did". It marks the
// per-device settings record and goes into new identity files.
QString syncDeviceId();

// Registers the sync engine's services for the records (device id, asset URL parts); idempotent.
void registerSyncServices();
