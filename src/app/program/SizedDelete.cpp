// The sized forms of the global operator delete, replaced in every executable that links the
// allocator (the program and the benchmarks) so that they free as the unsized forms do. The
// allocator takes the size it is given as the size of the block and files the block by it without
// looking; the web engine deletes some of its objects with a smaller size than they were made with
// (while a page with frames is taken down, and when the dashboard's page goes), and each such block
// went into the wrong size class, which corrupted the heap and crashed the program later wherever
// it next allocated. The unsized forms look the size up. The sanitizer builds keep their own
// operators, which report such a deletion.
#ifdef PAPYRANT_JEMALLOC

#include <cstddef>
#include <new>

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::operator delete[](block);
}

void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(block, alignment);
}

void operator delete[](void* block, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete[](block, alignment);
}

#endif
