#include "foundation/FreePages.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

namespace {

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);

// The control function of jemalloc when the program allocates through it, else nullptr: the
// libraries do not link it, the program and the benchmarks do.
Mallctl jemallocControl()
{
    static const Mallctl control = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    return control;
}

} // namespace

void returnFreePages()
{
    if (const Mallctl control = jemallocControl()) {
        // 4096 is MALLCTL_ARENAS_ALL: every arena.
        control("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    malloc_trim(0);
}
