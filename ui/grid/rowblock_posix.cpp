#include "ui/grid/rowblock.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

RowBlock newRowBlock(std::size_t bytes)
{
    void* block = nullptr;
    if (posix_memalign(&block, kRowBlockSize, bytes) != 0)
        throw std::bad_alloc();
    // Only a hint: where huge pages are off, the block is plain memory.
    madvise(block, bytes, MADV_HUGEPAGE);
    return RowBlock(static_cast<char*>(block));
}

void RowBlockRelease::operator()(char* block) const { std::free(block); }
