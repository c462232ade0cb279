#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "support/scene.h"
#include "tools/offscreen_frame.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

// The extremes the dialog can store: a signed 32-bit integer in each stored form.
constexpr std::int32_t countMax = 2147483647, countMin = -2147483647 - 1;
constexpr double wholeMax = 2147483647, wholeMin = -2147483648.0;
constexpr double tenthsMax = 214748364.7, tenthsMin = -214748364.8;
constexpr double hundredthsMax = 21474836.47, hundredthsMin = -21474836.48;

struct HostileCase {
    const char* name;
    std::function<void()> tune;
    // Scenes at the Glowmite ceiling take most of a second a frame to draw on a software
    // renderer, so they draw every tenth frame; the others draw every frame.
    int drawEvery = 1;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

Settings& settings() {
    return world.settings;
}

void setAllWeights(WeightedTable& table, double weight) {
    for (int key = 0; key < 8; ++key)
        table.setWeight(key, weight);
}

class HostileSetting : public testing::TestWithParam<HostileCase> {};

// Each value alone, at a small window, for 300 frames: the saver keeps drawing, nothing is
// not a number, and the work stays within its ceilings.
TEST_P(HostileSetting, KeepsDrawingWithinTheCeilings) {
    const HostileCase& c = GetParam();
    OffscreenFrame gl(64, 48);
    world.reset();
    c.tune();
    glViewport(0, 0, 64, 48);
    world.setupView(64, 48);
    seedRandom(17);
    world.populate();
    for (int frame = 0; frame < 300; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        world.step(0.05);
        if (frame % c.drawEvery == 0) {
            world.applyCamera();
            world.draw();
            glFinish();
        }
    }
    EXPECT_GE(world.baits.size(), 1u);
    EXPECT_LE(world.baits.size(), maxBaits);
    EXPECT_LE(world.glowmites.size(), maxGlowmites);
    EXPECT_LE(world.glowmites.size() + world.fadingTails.size(), maxGlowmites);
    std::size_t samples = 0;
    for (const auto& mite : world.glowmites)
        samples += mite->tail->points.size();
    for (const auto& tail : world.fadingTails)
        samples += tail->points.size();
    EXPECT_LE(samples, maxSamplesInAllTails);
    EXPECT_TRUE(std::isfinite(world.now));
    EXPECT_TRUE(std::isfinite(world.cameraAngle));
    const auto faults = sceneFaults();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

const HostileCase hostileCases[] = {
    {"maxmites_huge", [] { settings().maxmites = countMax; }, 10},
    {"minmites_huge", [] { settings().minmites = countMax; }},
    {"minmites_negative", [] { settings().minmites = -1; }},
    {"maxmites_negative", [] { settings().maxmites = -1; }, 10},
    {"both_mite_counts_negative",
     [] {
         settings().minmites = -1;
         settings().maxmites = -1;
     },
     10},
    {"mite_counts_most_negative",  // 0x80000000 twice wraps to no Glowmites at all
     [] {
         settings().minmites = countMin;
         settings().maxmites = countMin;
     }},
    {"maxbaits_huge", [] { settings().maxbaits = countMax; }},
    {"minbaits_huge", [] { settings().minbaits = countMax; }},
    {"maxbaits_negative", [] { settings().maxbaits = -1; }},
    {"minbaits_negative", [] { settings().minbaits = -1; }},
    {"no_baits_asked_for",
     [] {
         settings().minbaits = 0;
         settings().maxbaits = 0;
     }},
    {"fast_forward_huge", [] { settings().fast_forward = countMax; }},
    {"fast_forward_negative", [] { settings().fast_forward = -1; }},
    {"tail_length_huge", [] { settings().tail_length = tenthsMax; }},
    {"tail_length_negative", [] { settings().tail_length = tenthsMin; }},
    {"tail_length_zero", [] { settings().tail_length = 0; }},
    {"tail_length_tiny", [] { settings().tail_length = 0.1; }},
    {"wind_speed_huge", [] { settings().wind_speed = tenthsMax; }},
    {"wind_speed_negative", [] { settings().wind_speed = tenthsMin; }},
    {"fsize_huge_baits_drawn",
     [] {
         settings().fsize = tenthsMax;
         settings().draw_bait = true;
     }},
    {"fsize_negative", [] { settings().fsize = tenthsMin; }},
    {"bspeed_huge", [] { settings().bspeed = wholeMax; }},
    {"bspeed_negative", [] { settings().bspeed = wholeMin; }},
    {"bspeed_zero", [] { settings().bspeed = 0; }},
    {"baccel_huge", [] { settings().baccel = wholeMax; }},
    {"baccel_negative", [] { settings().baccel = wholeMin; }},
    {"fspeed_huge", [] { settings().fspeed = wholeMax; }},
    {"fspeed_negative", [] { settings().fspeed = wholeMin; }},
    {"fspeed_zero", [] { settings().fspeed = 0; }},
    {"faccel_huge", [] { settings().faccel = wholeMax; }},
    {"faccel_negative", [] { settings().faccel = wholeMin; }},
    {"hue_rate_huge", [] { settings().hue_rate = wholeMax; }},
    {"hue_rate_negative", [] { settings().hue_rate = wholeMin; }},
    {"tail_width_huge", [] { settings().tail_width = tenthsMax; }},
    {"tail_width_negative", [] { settings().tail_width = tenthsMin; }},
    {"glow_factor_huge_always_glowing",
     [] {
         settings().glow_factor = tenthsMax;
         world.baitModeWeights.setWeight(5, wholeMax);
     }},
    {"tail_opaq_huge", [] { settings().tail_opaq = hundredthsMax; }},
    {"tail_opaq_negative", [] { settings().tail_opaq = hundredthsMin; }},
    {"major_weights_negative", [] { setAllWeights(world.majorModeWeights, wholeMin); }},
    {"major_weights_huge", [] { setAllWeights(world.majorModeWeights, wholeMax); }},
    {"major_weights_zero", [] { setAllWeights(world.majorModeWeights, 0); }},
    {"major_weights_cancelling",
     [] {
         for (int key = 0; key < 8; ++key)
             world.majorModeWeights.setWeight(key, key % 2 ? wholeMin : wholeMax);
     }},
    {"bait_weights_negative", [] { setAllWeights(world.baitModeWeights, wholeMin); }},
    {"bait_weights_huge", [] { setAllWeights(world.baitModeWeights, wholeMax); }},
    {"bait_weights_zero", [] { setAllWeights(world.baitModeWeights, 0); }},
};

INSTANTIATE_TEST_SUITE_P(EachAlone, HostileSetting, testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TailSamples, AHugeTailLengthKeepsOnlyTheNewestUpToTheCeiling) {
    world.reset();
    world.settings.tail_length = tenthsMax;
    useBoundsOf800x600();
    seedRandom(3);
    world.baits.push_back(std::make_unique<Bait>());
    Glowmite mite(world.baits[0].get(), {0, 0, 0}, 1);
    for (std::size_t i = 0; i < maxTailSamples + 10; ++i) {
        mite.position.x = static_cast<double>(i);
        mite.tail->update(0.0625);
    }
    const auto& points = mite.tail->points;
    ASSERT_EQ(points.size(), maxTailSamples);
    EXPECT_EQ(points.front().position.x, maxTailSamples + 9.0);
    EXPECT_EQ(points.front().age, 0);
    EXPECT_EQ(points.back().age, (maxTailSamples - 1) * 0.0625);
}

std::vector<Tail*> fadingTails() {
    std::vector<Tail*> v;
    for (const auto& t : world.fadingTails)
        v.push_back(t.get());
    return v;
}

TEST(FadingTails, LiveOutTheirLengthWhenGlowmitesAreCreated) {
    // A Create soon after a Kill: the killed Glowmites' Tails, with seconds of life left, keep
    // fading, even though the scene is back at maxmites.
    world.reset();
    world.settings.tail_length = 15;
    populateScene(4);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        world.startMajorMode(2);  // kill
        const std::vector<Tail*> before = fadingTails();
        world.startMajorMode(3);  // create
        EXPECT_EQ(fadingTails(), before);
    }
    EXPECT_FALSE(world.fadingTails.empty());
}

TEST(FadingTails, NeverOutnumberTheRoomLeftBelowTheGlowmiteCeiling) {
    // With Tails that never expire, kills keep handing Tails over; creating Glowmites up to the
    // ceiling retires the oldest of them, so live and fading Tails together stay within it.
    world.reset();
    world.settings.tail_length = tenthsMax;
    world.settings.minmites = 0;
    world.settings.maxmites = static_cast<std::int32_t>(maxGlowmites);
    populateScene(23);
    world.killGlowmites(maxGlowmites);
    world.killGlowmites(maxGlowmites);
    const std::vector<Tail*> before = fadingTails();
    ASSERT_FALSE(before.empty());
    const std::size_t room = maxGlowmites - world.glowmites.size() - 100;
    world.addGlowmites(static_cast<std::uint32_t>(room));
    EXPECT_EQ(world.glowmites.size() + world.fadingTails.size(),
              std::min<std::size_t>(maxGlowmites, world.glowmites.size() + before.size()));
    // What is left are the newest of them, still in order.
    const std::vector<Tail*> after = fadingTails();
    ASSERT_LE(after.size(), before.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end(), before.end() - after.size()));
    EXPECT_LT(after.size(), before.size());
    world.reset();
}

// What all Tails hold: samples, and seconds as the age of each Tail's oldest sample.
struct TailTotals {
    std::size_t samples = 0;
    double seconds = 0;
};

double oldestAge(const Tail& tail) {
    return tail.points.empty() ? 0 : tail.points.back().age;
}

TailTotals tailTotals() {
    TailTotals totals;
    const auto add = [&](const Tail& tail) {
        totals.samples += tail.points.size();
        totals.seconds += oldestAge(tail);
    };
    for (const auto& mite : world.glowmites)
        add(*mite->tail);
    for (const auto& tail : world.fadingTails)
        add(*tail);
    return totals;
}

// `count` Glowmites whose Tails have grown for `subSteps` sub-steps of `dt`, with no event or
// wind shift to come, and room for as many again.
void growTails(std::uint32_t count, int subSteps, double dt) {
    world.settings.minmites = world.settings.maxmites = static_cast<std::int32_t>(count);
    populateScene(5);
    world.nextMajorTime = world.nextWindShift = 1e9;
    world.settings.maxmites = static_cast<std::int32_t>(2 * count);
    for (int i = 0; i < subSteps; ++i)
        world.step(dt);
}

TEST(TailBudget, CreatedGlowmitesLeaveTheTailsOfASceneUnderBudgetWhole) {
    world.reset();
    world.settings.tail_length = 4;
    growTails(2500, 100, 0.05);
    std::vector<std::size_t> before;
    for (const auto& mite : world.glowmites)
        before.push_back(mite->tail->points.size());
    ASSERT_GT(before.front(), 80u);
    world.addGlowmites(2500);
    world.step(0.05);
    const TailTotals totals = tailTotals();
    ASSERT_LT(totals.samples, maxSamplesInAllTails);
    ASSERT_LT(totals.seconds, maxSecondsInAllTails);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(world.glowmites[i]->tail->points.size(), before[i]) << "Tail " << i;
    world.reset();
}

TEST(TailBudget, AScenePastABudgetCutsItsLongestTailsFirst) {
    // Long Tails grown to a budget, then as many new ones: while the new ones grow, the old
    // ones give way to them, the whole staying at the budget and the new ones whole.
    struct Case {
        const char* name;
        double tailLength;
        double dt;
        int oldSubSteps;
        double (*measure)(const Tail&);
        double budget;
        double unit;   // what one sub-step adds to a Tail's measure
        double fresh;  // a new Tail's measure after 50 sub-steps without any budget
    };
    const Case cases[] = {
        {"samples", tenthsMax, 0.004, 1000,
         [](const Tail& t) { return static_cast<double>(t.points.size()); },
         static_cast<double>(maxSamplesInAllTails), 1, 50},
        {"seconds", 20, 0.05, 300, oldestAge, maxSecondsInAllTails, 0.05, 49 * 0.05},
    };
    constexpr std::uint32_t count = 1000;
    constexpr int newSubSteps = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.reset();
        world.settings.tail_length = c.tailLength;
        growTails(count, c.oldSubSteps, c.dt);
        world.addGlowmites(count);
        ASSERT_EQ(world.glowmites.size(), 2 * count);
        for (int i = 0; i < newSubSteps; ++i)
            world.step(c.dt);
        double total = 0, oldLeast = 1e300, oldMost = 0, newMost = 0;
        for (std::size_t i = 0; i < world.glowmites.size(); ++i) {
            const double m = c.measure(*world.glowmites[i]->tail);
            total += m;
            if (i < count) {
                oldLeast = std::min(oldLeast, m);
                oldMost = std::max(oldMost, m);
            } else {
                newMost = std::max(newMost, m);
                ASSERT_NEAR(m, c.fresh, 1e-9) << "new Tail " << i - count;
            }
        }
        EXPECT_LE(total, c.budget + 1e-6);                // rounding
        EXPECT_GT(total, c.budget - 2 * count * c.unit);  // the budget is used, not shared out
        EXPECT_GT(oldLeast, newMost);
        EXPECT_LE(oldMost - oldLeast, c.unit + 1e-9);  // cut to one level
    }
    world.reset();
}

// A scene stepped for `subSteps` sub-steps of 0.05 s in a view of width x height, with the
// current Settings and no event or wind shift unless `events` is set.
void stepInView(int width, int height, int subSteps, bool events) {
    world.setupView(width, height);
    seedRandom(8);
    world.populate();
    if (!events)
        world.nextMajorTime = world.nextWindShift = 1e9;
    for (int i = 0; i < subSteps; ++i)
        world.step(0.05);
}

TEST(TailBudget, TheSecondsTheHostCanDrawBoundTheTailsAndEachStillDraws) {
    // 1,000 Tails of 20 s: 500 s that the host can draw are shared as the budget is; 10 s, a
    // hundredth of a second each and less than a sub-step, leave each Tail its newest sample
    // and its owner's, so that it still draws.
    OffscreenFrame gl(32, 32);
    for (const double drawable : {500.0, 10.0}) {
        SCOPED_TRACE(drawable);
        world.reset();
        world.settings.tail_length = 20;
        world.settings.minmites = world.settings.maxmites = 1000;
        world.drawableTailSeconds = drawable;
        stepInView(1920, 1080, 300, false);
        const double seconds = tailTotals().seconds;
        EXPECT_LE(seconds, std::max(drawable, 1000 * 0.05) + 1e-6);
        EXPECT_GT(seconds, drawable - 1000 * 0.05);
        for (const auto& mite : world.glowmites)
            ASSERT_GE(mite->tail->points.size(), 2u);
    }
    world.reset();
}

}  // namespace
