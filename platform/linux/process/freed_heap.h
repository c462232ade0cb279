#pragma once

// glibc gives the top of the heap back to the kernel once 128 KiB of it are free. The saver's
// OpenGL library frees and allocates about as much again every frame, so each frame would
// fault the same pages in anew. Keeping up to `keptFreeHeapBytes` of free heap stops that, at
// no cost to peak memory: the pages are the ones the next frame takes again.

#include <cstddef>
#include <string_view>

inline constexpr std::size_t keptFreeHeapBytes = 64 * 1024 * 1024;

// Whether a GLIBC_TUNABLES value sets any of glibc's malloc tunables; a user who tunes them
// keeps them as set.
bool tunesMalloc(std::string_view tunables);

// Keeps up to keptFreeHeapBytes of freed heap for the next allocations, unless the
// environment's GLIBC_TUNABLES tunes malloc. Call once, before the saver starts drawing.
void keepFreedHeap();
