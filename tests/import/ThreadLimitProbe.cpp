// A program for the thread-limit test: it makes sure of the limit as the program's main() does,
// then prints the limit it runs with and its arguments, one per line.
#include "import/ocr/ThreadLimit.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!ThreadLimit::ensureSingleThreadedEngines(argv))
        return 2;
    const char* limit = std::getenv(ThreadLimit::kVariable);
    std::printf("%s\n", limit ? limit : "(none)");
    for (int i = 1; i < argc; ++i)
        std::printf("%s\n", argv[i]);
    return 0;
}
