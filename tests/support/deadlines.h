#pragma once

// Deadlines of the tests that run the saver itself. The sanitized build runs it several times
// slower; its deadlines stretch to match.

#include <chrono>

#ifdef __SANITIZE_ADDRESS__
inline constexpr int sanitizerSlowdown = 4;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

constexpr std::chrono::milliseconds within(std::chrono::milliseconds deadline) {
    return deadline * sanitizerSlowdown;
}
