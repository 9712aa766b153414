/*
 * Gathers the program's identity, Qt's application version and a build number set at compile time,
 * else 1.
 */
#include "app/BundleInfo.h"

#include "app/AppIdentity.h"

#include <QCoreApplication>

#ifndef PAPYRANT_BUILD_NUMBER
#define PAPYRANT_BUILD_NUMBER "1"
#endif

BundleInfo BundleInfo::main()
{
    return {AppIdentity::kApplicationId, QCoreApplication::applicationVersion(), QStringLiteral(PAPYRANT_BUILD_NUMBER),
            AppIdentity::kProductName};
}
