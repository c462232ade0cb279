#pragma once

#include <vector>

// A seed after which the random source's next value is `value` (0..32767), so a test can make
// one chosen draw come out as it needs.
unsigned seedGivingNextValue(int value);

// Seeds the source so that the next randomUnit() returns value / 32768.
void makeNextValue(int value);

// Where one draw u of randomUnit() must fall: lo <= u < hi.
struct DrawRange {
    double lo;
    double hi;
};

// Seeds the source so that the next draws fall in the given ranges, one range per draw, in
// order, and returns that seed. Found by search, so keep the combined chance of the ranges
// reasonable (1 in 10^6).
unsigned makeNextDraws(const std::vector<DrawRange>& ranges);

// The first `count` draws of randomUnit() after seedRandom(seed); the source is then seeded
// with `seed` again, so the code under test sees the very same draws.
std::vector<double> peekDraws(unsigned seed, int count);
