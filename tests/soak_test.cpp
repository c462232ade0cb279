/*
 * Soaks the shared world in an offscreen GL context under three sets of settings, as one
 * parameterised test. Each run resets, tunes, seeds and populates the world, then steps it frame
 * by frame, noting which events fire and drawing now and then. Counts, wind and scene faults are
 * checked at regular intervals, and the clock, the GL error flag and the set of events at the end.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>

#include "tools/offscreen_frame.h"
#include "support/scene.h"
#include "world/world.h"

namespace {

struct SoakCase {
    const char* name;
    unsigned seed;
    std::function<void(Settings&)> tune;
};

void PrintTo(const SoakCase& c, std::ostream* os) {
    *os << c.name;
}

class Soak : public testing::TestWithParam<SoakCase> {};

// Half an hour of world time in 0.05 s frames, every mode weight positive: the scene stays
// within its limits throughout and every kind of event gets its turn.
TEST_P(Soak, HalfAnHourStaysWithinItsLimits) {
    const SoakCase& c = GetParam();
    OffscreenFrame gl(64, 48);
    world.reset();
    c.tune(world.settings);
    // Copied before the first step, because a wind event triples world.settings.wind_speed while
    // it lasts; the limits below need the untouched value.
    const Settings settings = world.settings;
    world.setupView(64, 48);
    seedRandom(c.seed);
    world.populate();
    for (const WeightedTable* table : {&world.majorModeWeights, &world.baitModeWeights}) {
        for (const WeightedEntry& e : table->entries())
            ASSERT_GT(e.weight, 0);
    }

    const auto minmites = static_cast<std::size_t>(settings.minmites);
    const auto maxmites = static_cast<std::size_t>(settings.maxmites);
    // Even with minbaits at 0, as in the third case, one Bait has to remain.
    const auto fewestBaits = std::max<std::size_t>(settings.minbaits, 1);
    const auto mostBaits = static_cast<std::size_t>(settings.maxbaits);
    // At fast_forward 1 this is 1800 / 0.05 = 36000 frames; at 2 each step covers 0.1 s, so 18000
    // are enough.
    const int frames = static_cast<int>(30 * 60 / (0.05 * settings.fast_forward));
    std::set<int> eventsRun;
    for (int frame = 1; frame <= frames; ++frame) {
        // Read before the step, which replaces both values when an event starts; a changed due
        // time then means that the pending event has run.
        const int pending = world.nextMajorMode;
        const double due = world.nextMajorTime;
        world.step(0.05);
        if (world.nextMajorTime != due)
            eventsRun.insert(pending);
        if (frame % 1200 == 0) {  // a drawn frame every minute
            glClear(GL_COLOR_BUFFER_BIT);
            world.applyCamera();
            world.draw();
            glFinish();
        }
        if (frame % 20 != 0)
            continue;
        SCOPED_TRACE(testing::Message() << "at " << world.now << " s");
        ASSERT_GE(world.glowmites.size(), minmites);
        ASSERT_LE(world.glowmites.size(), maxmites);
        ASSERT_GE(world.baits.size(), fewestBaits);
        ASSERT_LE(world.baits.size(), mostBaits);
        // A kill hands over at most the room above minmites; its Tails fade within seconds.
        ASSERT_LE(world.fadingTails.size(), maxmites - minmites);
        const double windSpeed = world.settings.wind_speed;
        ASSERT_TRUE(windSpeed == settings.wind_speed || windSpeed == 3 * settings.wind_speed);
        for (double w : {world.wind.x, world.wind.y, world.wind.z})
            ASSERT_LE(std::abs(w), windSpeed);
        const auto faults = sceneFaults();
        ASSERT_TRUE(faults.empty()) << faults.front();
    }
    // Matrix modes hold the world clock for seconds at a time, not for good.
    EXPECT_GT(world.now, 1600);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Compared as a whole set, so a key that did not run and a key not listed here both fail.
    EXPECT_EQ(eventsRun, (std::set<int>{-5, -4, 0, 1, 2, 3, 4, 5, 6, 7}));
}

const SoakCase soakCases[] = {
    {"defaults", 1, [](Settings&) {}},
    {"wide_ranges_at_double_speed", 2,
     [](Settings& s) {
         s.minbaits = 1;
         s.maxbaits = 8;
         s.minmites = 10;
         s.maxmites = 300;
         s.fast_forward = 2;
     }},
    {"swarms_may_merge_down_to_one", 3,
     [](Settings& s) {
         s.minbaits = 0;
         s.maxbaits = 3;
         s.tail_length = 6;
     }},
};

// googletest builds the test names from these, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, Soak, testing::ValuesIn(soakCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
