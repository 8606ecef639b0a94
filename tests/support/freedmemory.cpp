#include "tests/support/freedmemory.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <malloc.h>

// glibc's own allocator under the names it keeps for those who replace the public ones.
extern "C" {
void __libc_free(void* block);
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

constexpr std::size_t kLongestMarker = 256;
constexpr int kFrames = 32;

// Written by the watch's thread before watching starts, read by every thread while it
// lasts; nothing in free() may allocate, so all of it is fixed in size.
std::atomic<bool> gWatching{false};
char gMarker[kLongestMarker];
std::size_t gMarkerSize = 0;
std::atomic<int> gFound{0};
std::atomic<bool> gFirstTaken{false};
void* gFirstFrames[kFrames];
int gFirstFrameCount = 0;
std::size_t gFirstSize = 0;

void lookThrough(const void* block, std::size_t size)
{
    if (!memmem(block, size, gMarker, gMarkerSize))
        return;
    gFound.fetch_add(1);
    if (!gFirstTaken.exchange(true)) {
        gFirstSize = size;
        gFirstFrameCount = backtrace(gFirstFrames, kFrames);
    }
}

}  // namespace

extern "C" void free(void* block)
{
    if (block && gWatching.load(std::memory_order_acquire))
        lookThrough(block, malloc_usable_size(block));
    __libc_free(block);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    if (!block || !gWatching.load(std::memory_order_acquire))
        return __libc_realloc(block, size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    // Moved every time while watching: the C library moves a block when it cannot grow it
    // in place, and lets the old one go with all it held; which time that is depends on
    // the heap.
    const std::size_t old = malloc_usable_size(block);
    void* moved = __libc_malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(old, size));
    free(block);
    return moved;
}

FreedMemoryWatch::FreedMemoryWatch(QByteArrayView marker)
{
    if (marker.isEmpty() || std::size_t(marker.size()) > kLongestMarker || gWatching.load())
        qFatal("FreedMemoryWatch: one watch at a time, for a marker of 1 to 256 bytes");
    // backtrace() loads the unwinder on its first call, which must not happen inside free().
    void* warmUp[1];
    backtrace(warmUp, 1);
    std::memcpy(gMarker, marker.data(), std::size_t(marker.size()));
    gMarkerSize = std::size_t(marker.size());
    gFound = 0;
    gFirstTaken = false;
    gFirstFrameCount = 0;
    gWatching.store(true, std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch()
{
    if (watching_)
        stop();
}

QString FreedMemoryWatch::stop()
{
    gWatching.store(false, std::memory_order_release);
    watching_ = false;
    const int found = gFound.load();
    if (found == 0)
        return {};
    QStringList frames;
    if (char** names = backtrace_symbols(gFirstFrames, gFirstFrameCount)) {
        for (int i = 0; i < gFirstFrameCount; ++i)
            frames << QString::fromLocal8Bit(names[i]);
        std::free(names);
    }
    return QStringLiteral("%1 freed block(s) held the secret; the first, of %2 bytes, was let go from:\n  %3")
        .arg(found)
        .arg(gFirstSize)
        .arg(frames.join(QStringLiteral("\n  ")));
}
