#pragma once

// Ceilings on the work the settings can ask for. No setting is range-checked, and a count read
// as an unsigned number can ask for billions; these bound each kind of work far above any
// sensible scene, so that a typed value slows the saver down at worst and never exhausts the
// machine. Normal scenes never reach them.

#include <cstddef>
#include <cstdint>

// Glowmites alive at once, whatever minmites and maxmites say: 28 times the default most, and
// the most whose frames llvmpipe still draws well within a second on one thread. Live and
// fading Tails together stay within the scene's Glowmite limit too (see World::addGlowmites).
inline constexpr std::uint32_t maxGlowmites = 5'000;

// Baits alive at once, whatever minbaits and maxbaits say.
inline constexpr std::uint32_t maxBaits = 1'000;

// Sub-steps one frame runs, whatever fast_forward says.
inline constexpr std::uint32_t maxSubStepsPerFrame = 1'000;

// Samples one Tail holds, whatever tail_length says; the oldest goes first.
inline constexpr std::size_t maxTailSamples = 1'000;
