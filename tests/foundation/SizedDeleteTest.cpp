// The executables that allocate through jemalloc (the program, the benchmarks, this test) free a
// block deleted with a wrong size as the block it is: the web engine deletes some of its objects
// with a smaller size than they were made with, and the allocator, trusting the size, filed each
// such block in a smaller size class, handed it out again for small requests and corrupted its
// bookkeeping when it took the block back.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

// Called through volatile pointers, so that the compiler cannot pair the allocation with its
// deletion and leave both out.
void* (*volatile allocate)(std::size_t) = ::operator new;
void (*volatile releaseSized)(void*, std::size_t) noexcept = ::operator delete;

} // namespace

TEST(SizedDeleteTest, ABlockDeletedWithASmallerSizeIsNeverHandedOutForThatSize)
{
#ifndef PAPYRANT_JEMALLOC
    GTEST_SKIP() << "this build keeps the C library's allocator (or the sanitizers', which report such a deletion)";
#else
    // What the web engine does: an object of 88 bytes deleted as one of 24. The allocator hands the
    // last block it filed under a size class out first, so a wrongly filed block would come back at
    // once for the next small request.
    int handedOutAgain = 0;
    for (int i = 0; i < 100; ++i) {
        void* large = allocate(88);
        releaseSized(large, 24);
        void* small = allocate(24);
        handedOutAgain += small == large;
        releaseSized(small, 24);
    }
    EXPECT_EQ(handedOutAgain, 0);
#endif
}
