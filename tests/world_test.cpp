/*
 * Pins the start-up numbers of the global `world`, and checks that setDefaults restores settings
 * and mode weights but not the separate global `fps`.
 */
#include "world/world.h"

#include <gtest/gtest.h>

namespace {

TEST(World, StartUpState) {
    // `world` outlives each test, so values left by an earlier one must go first.
    world.reset();
    EXPECT_TRUE(world.baits.empty());
    EXPECT_TRUE(world.glowmites.empty());
    EXPECT_TRUE(world.fadingTails.empty());
    EXPECT_EQ(world.matrixStart, -1);
    EXPECT_EQ(world.now, 0);
    EXPECT_EQ(world.cameraPosition, Vec3{});
    EXPECT_EQ(world.cameraAngle, 0);
    EXPECT_EQ(world.cameraAxis, Vec3{});
    EXPECT_EQ(world.wind, Vec3{});
    EXPECT_EQ(world.windDrift, Vec3{});
    EXPECT_EQ(world.nextMajorTime, 0);
    EXPECT_EQ(world.settings.minmites, 100);
    EXPECT_EQ(world.settings.tail_length, 2.25);
    EXPECT_FALSE(world.settings.draw_bait);
    // The totals are the sums of the tables below: 10 + 20 + 10 + 10 + 10 + 15 + 10 + 10 = 95.
    EXPECT_EQ(world.baitModeWeights.total(), 95);
    EXPECT_EQ(world.majorModeWeights.total(), 75);
    const double baitWeights[] = {10, 20, 10, 10, 10, 15, 10, 10};
    const double majorWeights[] = {10, 5, 10, 10, 10, 10, 10, 10};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(world.baitModeWeights.entries()[k].key, k);
        EXPECT_EQ(world.baitModeWeights.entries()[k].weight, baitWeights[k]);
        EXPECT_EQ(world.majorModeWeights.entries()[k].key, k);
        EXPECT_EQ(world.majorModeWeights.entries()[k].weight, majorWeights[k]);
    }
}

TEST(World, SetDefaultsLeavesFpsAlone) {
    fps = 30;
    world.settings.fsize = 9;
    // Dropping this weight of 10 leaves 85, so a total of 95 proves the reset.
    world.baitModeWeights.setWeight(3, 0);
    world.setDefaults();
    EXPECT_EQ(fps, 30);
    EXPECT_EQ(world.settings.fsize, 1.5);
    EXPECT_EQ(world.baitModeWeights.total(), 95);
    // Put back for the tests that follow in this process.
    fps = defaultFps;
}

}  // namespace
