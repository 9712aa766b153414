#pragma once

#include <QString>

// What the program says about itself: identifier, version for people ("3.0b2") and build number.
struct BundleInfo
{
    QString identifier;
    QString shortVersion;
    QString build;
    QString name;

    static BundleInfo main();
    bool isBeta() const { return shortVersion.contains(QLatin1Char('b')); }
};
