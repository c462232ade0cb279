#pragma once

// Asking the processor to start loading memory that will be read soon, so that the wait for it
// overlaps other work. Only a hint: it never faults and changes no result.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t cacheLineBytes = 64;

// Every cache line that holds part of the `bytes` from `start`.
inline void prefetch(const void* start, std::size_t bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(cacheLineBytes - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    for (std::uintptr_t line = first; line < end; line += cacheLineBytes)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}
