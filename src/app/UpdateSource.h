#pragma once

#include "app/BundleInfo.h"

#include <QString>

#include <functional>

// Where the running program came from, which says how its user gets a newer version: from the
// system's package manager, or from whoever built it in a folder of their own. The program offers
// no download of its own.
struct UpdateSource
{
    QString executable; // the program's file, links resolved
    QString package;    // the package that installed it; empty when none did

    // The package that owns `path` as the package manager knows it, or nothing.
    using PackageQuery = std::function<QString(const QString& path)>;

    static UpdateSource find(const QString& executable, const PackageQuery& ownerOf);
    // Asks dpkg which installed package holds the file (a few seconds at most).
    static QString dpkgOwner(const QString& path);

    // The text the update command shows: the version and where it came from.
    QString message(const BundleInfo& bundle) const;
};
