/*
 * Creates the one cache on first use and shares it.
 */
#include "kit/YQColorImageCache.h"

YQColorImageCache& YQColorImageCache::sharedCache()
{
    static YQColorImageCache instance;
    return instance;
}
