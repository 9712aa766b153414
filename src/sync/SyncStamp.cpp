/*
 * Decides between two write stamps by comparing version numbers, then writer ids.
 */
#include "sync/SyncStamp.h"

bool SyncStamp::winsOver(const std::optional<SyncStamp>& held) const
{
    if (!held || version > held->version)
        return true;
    if (version < held->version)
        return false;
    return writer <= held->writer;
}
