#include "core/table/rowblock.h"

#include <new>

#include <windows.h>

// Large pages on Windows need a right that users do not have; plain pages it is, taken
// from the system and given back to it whole.
RowBlock newRowBlock(std::size_t bytes)
{
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block)
        throw std::bad_alloc();
    return RowBlock(static_cast<char*>(block), RowBlockRelease{bytes});
}

void RowBlockRelease::operator()(char* block) const { VirtualFree(block, 0, MEM_RELEASE); }
