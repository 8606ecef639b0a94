#include "core/table/rowblock.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

RowBlock newRowBlock(std::size_t bytes)
{
    // A huge page takes an address that is a multiple of its size: a block's worth more
    // is mapped, and what lies before and after the aligned block is given back at once.
    const std::size_t mapped = bytes + kRowBlockSize;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw std::bad_alloc();
    char* const base = static_cast<char*>(start);
    const std::size_t before = (kRowBlockSize - reinterpret_cast<std::uintptr_t>(base) % kRowBlockSize) % kRowBlockSize;
    char* const block = base + before;
    if (before > 0)
        munmap(base, before);
    munmap(block + bytes, mapped - before - bytes);
    // Only a hint: where huge pages are off, the block is plain memory.
    madvise(block, bytes, MADV_HUGEPAGE);
    return RowBlock(block, RowBlockRelease{bytes});
}

void RowBlockRelease::operator()(char* block) const { munmap(block, bytes); }
