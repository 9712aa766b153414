#pragma once

#include <QString>

#include <optional>

// When a key's value was written: the record's version of that write and the client that wrote it.
// Every computer decides between two values of a key with the one comparison below, so that all of
// them end with the same value whichever order they read the files in.
struct SyncStamp
{
    qint64 version = 0;
    QString writer;

    // True when a value stamped so replaces the value stamped `held` (nothing held: always). The
    // higher version wins; at one version the writer whose id sorts first (string order, character
    // by character) wins, and a value of the same writer replaces the one held.
    bool winsOver(const std::optional<SyncStamp>& held) const;

    bool operator==(const SyncStamp&) const = default;
};
