#pragma once

#include <cstddef>
#include <memory>

// The large blocks the grid's rows are packed in. Where the system offers it, a block
// is backed by huge pages: a million rows fill a few hundred megabytes, and taking them
// a small page at a time cost about a sixth of the search's own time. Each block is
// memory of its own from the system and goes back to it when freed: the C library's heap
// keeps what is freed in it, and after searches of changing sizes, each on whichever of
// the pool's threads, the program held the largest results' memory several times over.
inline constexpr std::size_t kRowBlockSize = std::size_t(2) << 20;

struct RowBlockRelease {
    std::size_t bytes = 0;
    void operator()(char* block) const;
};
using RowBlock = std::unique_ptr<char[], RowBlockRelease>;

// `bytes` is a multiple of kRowBlockSize.
RowBlock newRowBlock(std::size_t bytes);
