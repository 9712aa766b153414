#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

// Looks for leaks now, while the program's threads sit idle, instead of in the sanitizer's exit
// handler: there the check locks the sanitizer's thread list while the threads of Qt's pools and
// of the web engine are ending, and GCC 12's runtime can deadlock on that list. A leak still fails
// the program as before; the exit handler's check is skipped once this one ran.
inline void checkLeaksBeforeExit()
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

} // namespace testsupport
