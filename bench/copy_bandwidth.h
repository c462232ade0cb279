#pragma once

// What the memory of this machine moves: one memcpy of a buffer far larger than the caches.
// A copy reads every byte once and writes it once, as stepping does to every Tail sample.

#include <cstddef>

inline constexpr std::size_t copyBufferBytes = std::size_t{256} << 20;
inline constexpr const char* copyBenchmarkName = "copy/256MiB";

void registerCopyBenchmark();
