#pragma once

#include <cstddef>
#include <memory>

// The large blocks the grid's rows are packed in. Where the system offers it, a block
// is backed by huge pages: a million rows fill a few hundred megabytes, and taking them
// a small page at a time cost about a sixth of the search's own time.
inline constexpr std::size_t kRowBlockSize = std::size_t(2) << 20;

struct RowBlockRelease {
    void operator()(char* block) const;
};
using RowBlock = std::unique_ptr<char[], RowBlockRelease>;

// `bytes` is a multiple of kRowBlockSize.
RowBlock newRowBlock(std::size_t bytes);
