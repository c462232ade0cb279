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

// How long a test waits for a sign the saver gives of its own accord: its window mapped, its
// surface configured, a frame counted, its scene shown. The wait ends as soon as the sign comes,
// so it can be long: at load averages around 50 what takes a fraction of a second on a quiet
// machine takes several. Bounds the saver promises (input or SIGTERM ends it within a second)
// are measured from their cause with within() instead.
inline constexpr std::chrono::milliseconds signDeadline = within(std::chrono::seconds(30));
