// Linked with the program's allocator (see tests/foundation/CMakeLists.txt) as the program and the
// benchmarks are.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#ifdef PAPYRANT_JEMALLOC
#include <malloc.h>
#endif

namespace {

// The web engine takes some objects of a page down with a smaller size than they were made with.
// Filed by that size, the block would be handed out again for small requests while its own size
// class still counts it as taken: the heap is corrupted and the program crashes later elsewhere.
TEST(SizedDelete, ABlockDeletedWithTooSmallASizeIsNotHandedOutAgainForThatSize)
{
#ifndef PAPYRANT_JEMALLOC
    GTEST_SKIP() << "the sanitizer builds keep their own operators, which report such a deletion";
#else
    for (const auto& [made, deleted] : {std::pair<std::size_t, std::size_t>{88, 24}, {200, 16}, {1000, 100}}) {
        for (int round = 0; round < 32; ++round) {
            void* block = ::operator new(made);
            ::operator delete(block, deleted);
            void* small = ::operator new(deleted);
            EXPECT_LT(malloc_usable_size(small), made) << made << " bytes deleted as " << deleted;
            ::operator delete(small, deleted);
        }
    }
#endif
}

} // namespace
