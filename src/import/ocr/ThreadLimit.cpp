#include "import/ocr/ThreadLimit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

bool ThreadLimit::ensureSingleThreadedEngines(char** argv)
{
    const char* value = std::getenv(kVariable);
    if (value && *value)
        return true;
    if (setenv(kVariable, "1", 1) != 0)
        return false;
    // The program's own file, whatever argv[0] says (a relative name, a link, a name on PATH).
    execv("/proc/self/exe", argv);
    // Logging is not set up this early; standard error is all there is.
    std::fprintf(stderr, "could not restart with %s=1: %s\n", kVariable, std::strerror(errno));
    return false;
}
