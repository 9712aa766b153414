#pragma once

#include <QString>

// Which computer and user a per-device folder belongs to: a digest of the system's machine id and
// the user's id. The per-device folder lies in the user's home, which is copied or restored onto
// other computers with everything in it; the device id in the user defaults travels along, this
// does not. Empty when the system has no machine id.
QString syncComputerId();

// The digest for a given machine id and user id (tests name computers of their own).
QString syncComputerIdFor(const QByteArray& machineId, qint64 userId);
