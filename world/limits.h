#pragma once

// Ceilings on the work the settings can ask for. Only the dialog checks ranges: the registry and
// the command line may hold any number, and a count read as an unsigned number can ask for
// billions; these bound each kind of work far above any sensible scene, so that such a value
// slows the saver down at worst and never exhausts the machine. Normal scenes never reach them.

#include <cstddef>
#include <cstdint>

// Glowmites alive at once, whatever minmites and maxmites say: 28 times the default most. With
// whole Tails llvmpipe draws that many at 1920x1080 in about 0.2 s a frame on its threads, and
// in over a second on one thread, where the saver shortens them (saver/frame_time_budget.h).
// Live and fading Tails together stay within this ceiling too (see World::addGlowmites), so
// there are never more Tails than this.
inline constexpr std::uint32_t maxGlowmites = 5'000;

// Baits alive at once, whatever minbaits and maxbaits say.
inline constexpr std::uint32_t maxBaits = 1'000;

// Sub-steps one frame runs, whatever fast_forward says.
inline constexpr std::uint32_t maxSubStepsPerFrame = 1'000;

// Samples one Tail holds, whatever tail_length says; the oldest goes first.
inline constexpr std::size_t maxTailSamples = 1'000;

// Each ceiling above is sensible alone, but their product is not: 1,000 sub-steps of 5,000
// Tails of 1,000 samples would take minutes a frame. Two budgets bound one frame's work as a
// whole, and with it the time until the host sees input again.
//
// Samples all Tails hold together, which bounds drawing (six vertices a sample) and the work
// of one sub-step. Beyond it the longest Tails are cut first (see World::limitTails): even
// Tails at the Glowmite ceiling keep 150 each, more than the 137 a 60 fps Tail of the default
// length holds, so full scenes keep their Tails whole. llvmpipe draws that many in about half
// a second on one thread.
inline constexpr std::size_t maxSamplesInAllTails = 750'000;

// Seconds of history all Tails hold together (a Tail's seconds being the age of its oldest
// sample), which bounds the ground their ribbons cover and so the pixels drawing fills. Beyond
// it the longest Tails are cut first, whatever tail_length says: at the Glowmite ceiling 2.3 s
// each, above the default 2.25 s. What a second of Tail costs depends on the machine and the
// screen, so the saver also holds them to what it measures it can draw in a frame's time
// (saver/frame_time_budget.h).
inline constexpr double maxSecondsInAllTails = 11'500;

// Updates one frame may make, in units of one Tail sample's update; a Glowmite or a Bait costs
// about as much as the samples updatesPerCreature counts for it. A frame runs the sub-steps
// fast_forward asks for until the next would pass this (at least one always runs): at the
// Glowmite ceiling 5 to 30 sub-steps, under 0.1 s of stepping, and in the default scene about
// 470 at 20 fps.
inline constexpr std::uint64_t maxUpdatesPerFrame = 5'000'000;
inline constexpr std::uint64_t updatesPerCreature = 30;
