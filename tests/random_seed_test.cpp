#include "saver/random_seed.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "util/utils.h"

namespace {

std::vector<int> firstDraws(unsigned seed) {
    seedRandom(seed);
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(randomValue());
    return draws;
}

// Savers started at the same moment, or one after the other, must not show the same scene.
TEST(RandomSeed, DiffersBetweenProcessesAndMoments) {
    const std::uint64_t moment = 1'700'000'000'000'000'000u;  // nanoseconds since the epoch
    std::set<std::vector<int>> scenes;
    for (unsigned long pid = 1000; pid < 1064; ++pid)
        scenes.insert(firstDraws(randomSeed(moment, pid)));
    for (std::uint64_t tick = 1; tick < 64; ++tick)
        scenes.insert(firstDraws(randomSeed(moment + tick, 1000)));
    EXPECT_EQ(scenes.size(), 64u + 63u);
}

TEST(RandomSeed, FreshSeedsDifferWithinOneSecond) {
    EXPECT_NE(freshRandomSeed(), freshRandomSeed());
}

}  // namespace
