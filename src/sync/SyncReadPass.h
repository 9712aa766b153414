#pragma once

#include "sync/SyncRemoteReader.h"

class ManagedObjectContext;

// The engine's side of one read: the read pass over the package and the fresh-build flag that the
// first saved read clears. The engine implements it; a read operation holds it, and with it the
// engine, until the operation ends.
class SyncReadPass
{
public:
    virtual ~SyncReadPass() = default;

    // Whether this read rebuilds the store from the package.
    virtual bool freshBuild() const = 0;
    // The rebuild's records reached the store.
    virtual void setFreshBuildDone() = 0;
    // The remote read pass into `moc`, which it never saves (see SyncDataObserverCRDT).
    virtual SyncReadResult applyRemoteChanges(ManagedObjectContext& moc) = 0;
};
