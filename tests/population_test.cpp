/*
 * Checks how populateScene, addGlowmites and killGlowmites decide how many creatures there are,
 * who leads them and which ones go. The tests for creation run the code from a seed, seed again
 * and replay the same draws in the same order, so a draw added, dropped or moved shows up as a
 * mismatch. The kill tests plant the value of the next draw instead, which fixes the victim.
 * Everything acts on the global world, so settings and creatures must be arranged after its reset
 * and before the source is seeded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "support/random_control.h"
#include "support/scene.h"
#include "world/world.h"

namespace {

// The leader is an index because drawGroups knows just the number of Baits, not the Baits
// themselves.
struct ExpectedMite {
    std::size_t leader;  // index into world.baits
    Vec3 position;
};

// What addGlowmites must produce from the random source's next draws: per group a centre in
// the cube of +-2 x sceneBounds.x and a leader, then per Glowmite its scatter of +-spread.
std::vector<ExpectedMite> drawGroups(std::uint32_t count, std::uint32_t groupSize,
                                     std::size_t baitCount) {
    const double lo = -2 * sceneBounds.x;
    const double range = 4 * sceneBounds.x;
    const double spread = sceneBounds.z / 3;
    std::vector<ExpectedMite> mites;
    // Centre and leader live outside the loop, since they hold for a whole group.
    Vec3 centre;
    std::size_t leader = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // True for the first Glowmite of a group. With 137 Glowmites in groups of 15 that is at 0,
        // 15 and so on up to 135, the last group having 2. A full group of 15 takes 4 draws for
        // itself and 45 for its scatter.
        if (i % groupSize == 0) {
            centre.x = lo + randomUnit() * range;
            centre.y = lo + randomUnit() * range;
            centre.z = lo + randomUnit() * range;
            // Truncation picks the leader: a draw of 0.5 among 3 Baits gives 1.5, hence Bait 1.
            leader = static_cast<std::size_t>(randomUnit() * baitCount);
        }
        Vec3 p = centre;
        // One statement per axis fixes the order of the draws as x, y, z.
        p.x += -spread + 2 * spread * randomUnit();
        p.y += -spread + 2 * spread * randomUnit();
        p.z += -spread + 2 * spread * randomUnit();
        mites.push_back({leader, p});
    }
    return mites;
}

// Checks the Glowmites from index first to the end of the list. The size assertion comes first so
// that the loop cannot read past the end; when it fails, it leaves this helper but not the calling
// test.
void expectGlowmitesFrom(std::size_t first, const std::vector<ExpectedMite>& expected) {
    ASSERT_EQ(world.glowmites.size(), first + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Glowmite& mite = *world.glowmites[first + i];
        EXPECT_EQ(mite.leader, world.baits[expected[i].leader].get()) << "Glowmite " << i;
        // Leaders must match exactly, while positions get a small tolerance because the same sum
        // may round differently when its terms are grouped differently.
        EXPECT_NEAR(mite.position.x, expected[i].position.x, 1e-9) << "Glowmite " << i;
        EXPECT_NEAR(mite.position.y, expected[i].position.y, 1e-9) << "Glowmite " << i;
        EXPECT_NEAR(mite.position.z, expected[i].position.z, 1e-9) << "Glowmite " << i;
    }
}

// Constructing a Bait draws its position from the random source, so Baits must be added before
// seeding for a replay.
void addBaits(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        world.baits.push_back(std::make_unique<Bait>());
}

// The next value the random source will give, without disturbing what follows from a seed.
int nextValueAfterSeed(unsigned seed) {
    // Leaves the source one draw past the seed, so the caller has to seed again before the run it
    // wants to observe.
    seedRandom(seed);
    return randomValue();
}

TEST(Populate, DefaultSceneTakesItsDrawsInOrder) {
    for (unsigned seed : {1u, 77u, 4242u}) {
        world.reset();
        populateScene(seed);
        ASSERT_EQ(world.baits.size(), 3u);
        ASSERT_EQ(world.glowmites.size(), 137u);

        // Replay the draws in their order: wind shift, schedule, Baits, groups, wind.
        seedRandom(seed);
        EXPECT_EQ(world.nextWindShift, 9 + 9 * randomUnit());
        EXPECT_EQ(world.nextMajorMode, world.majorModeWeights.choose());
        EXPECT_EQ(world.nextMajorTime, 10 + 10 * randomUnit());
        for (const auto& bait : world.baits) {
            // A throwaway Bait consumes the same draws as the one populateScene made, which yields
            // the position to compare and keeps the replay in step.
            const Bait replayed;
            EXPECT_EQ(bait->position, replayed.position);
        }
        // 137 / (3 x 3) = 15: nine groups of 15 and one of 2.
        expectGlowmitesFrom(0, drawGroups(137, 15, 3));
        for (double Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
            // The draw is doubled and truncated to 0 or 1, so a value below 0.5 drifts towards -1
            // and the rest towards 1. These draws come last and match only if the earlier replay
            // used the right number.
            const double drift = static_cast<int>(randomUnit() * 2) != 0 ? 1 : -1;
            EXPECT_EQ(world.windDrift.*axis, drift);
            EXPECT_EQ(world.wind.*axis, drift * 3);
        }
        EXPECT_EQ(world.now, 0);
        EXPECT_EQ(world.matrixStart, -1);
        EXPECT_TRUE(world.fadingTails.empty());
    }
}

TEST(Populate, CountsAreUnsignedSumsHalvedAndBounded) {
    struct Case {
        std::int32_t minbaits, maxbaits, minmites, maxmites;
        std::size_t baits, mites;
    };
    // The mean is (min + max) / 2 in unsigned 32-bit arithmetic, so 2 + 5 gives 3 and 100 + 175
    // gives 137. Two limits of 2000000000 add up to 4000000000, which still fits. Baits are kept
    // between 1 and 1000; Glowmites may be 0 and stop at maxmites or 5000, whichever is lower.
    const Case cases[] = {
        {2, 5, 100, 175, 3, 137},                       // odd sums truncate
        {0, 0, 100, 175, 1, 137},                       // no Bait asked for: one leads them all
        {0, 1, 100, 175, 1, 137},                       //
        {1, 1, 100, 175, 1, 137},                       //
        {-1, 2, 100, 175, 1, 137},                      // 0xffffffff + 2 wraps to 1, halved to 0
        {-1, -1, 100, 175, 1000, 137},                  // 0xfffffffe / 2 Baits: the Bait ceiling
        {2000000000, 2000000000, 100, 175, 1000, 137},  //
        {2, 5, 0, 0, 3, 0},                             //
        {2, 5, -1, 175, 3, 87},                         // 0xffffffff + 175 wraps to 174
        {2, 5, 175, 100, 3, 100},                       // the mean lies above maxmites
        {2, 5, 2000000000, 2000000000, 3, 5000},        // the Glowmite ceiling
        {2, 5, -1, -1, 3, 5000},                        //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.minbaits << " " << c.maxbaits << " " << c.minmites << " " << c.maxmites);
        world.reset();
        world.settings.minbaits = c.minbaits;
        world.settings.maxbaits = c.maxbaits;
        world.settings.minmites = c.minmites;
        world.settings.maxmites = c.maxmites;
        populateScene(5);
        EXPECT_EQ(world.baits.size(), c.baits);
        EXPECT_EQ(world.glowmites.size(), c.mites);
        EXPECT_TRUE(sceneFaults().empty());
    }
}

TEST(Populate, WindStartsInACornerDriftingOutward) {
    // At speed 0 the wind itself is zero, but its drift must still be 1 or -1 on each axis.
    for (const double windSpeed : {3.0, 0.5, 0.0}) {
        world.reset();
        world.settings.wind_speed = windSpeed;
        populateScene(11);
        for (double Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
            EXPECT_EQ(std::abs(world.windDrift.*axis), 1);
            EXPECT_EQ(world.wind.*axis, world.windDrift.*axis * windSpeed);
        }
    }
}

TEST(AddGlowmites, GroupsShareACentreAndALeader) {
    struct Case {
        std::size_t baits;
        std::uint32_t existing, maxmites, count;
        // The group size is the total after adding, divided by three times the number of Baits,
        // and at least 10. Adding 75 to 100 with 3 Baits gives 175 / 9 = 19.
        std::uint32_t added, groupSize;
    };
    const Case cases[] = {
        {1, 0, 175, 20, 20, 10},             // 20 / 3 = 6, raised to 10: two groups of 10
        {3, 0, 175, 137, 137, 15},           //
        {3, 0, 500, 89, 89, 10},             // 89 / 9 = 9 is raised
        {3, 0, 500, 99, 99, 11},             //
        {3, 100, 175, 75, 75, 19},           // the final total counts: 175 / 9
        {3, 100, 175, 200, 75, 19},          // only up to maxmites
        {2, 10, 175, 4294967295u, 165, 29},  // a huge count cannot wrap past the limit
        {3, 175, 175, 5, 0, 0},              // full: nothing is added, nothing drawn
        {3, 180, 175, 5, 0, 0},              // above the limit
        {3, 4990, 20000, 500, 10, 555},      // the Glowmite ceiling: 5000 / 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.baits << " Baits, " << c.existing << " + " << c.count
                                        << " up to " << c.maxmites);
        world.reset();
        useBoundsOf800x600();
        addBaits(c.baits);
        // The limit first equals the number wanted, so that even 180 Glowmites can be set up above
        // the maxmites of 175 under test.
        world.settings.maxmites = static_cast<std::int32_t>(c.existing);
        world.addGlowmites(c.existing);
        ASSERT_EQ(world.glowmites.size(), c.existing);
        world.settings.maxmites = static_cast<std::int32_t>(c.maxmites);
        std::vector<Glowmite*> before;
        for (const auto& mite : world.glowmites)
            before.push_back(mite.get());

        // The first value after the seed. If addGlowmites draws nothing, the same value is still
        // next afterwards.
        const int untouchedNext = nextValueAfterSeed(21);
        seedRandom(21);
        world.addGlowmites(c.count);
        if (c.added == 0) {
            EXPECT_EQ(world.glowmites.size(), c.existing);
            EXPECT_EQ(randomValue(), untouchedNext);
            continue;
        }
        // Rewinds the source so that drawGroups sees the draws addGlowmites has just used.
        seedRandom(21);
        expectGlowmitesFrom(c.existing, drawGroups(c.added, c.groupSize, c.baits));
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(world.glowmites[i].get(), before[i]);
    }
}

class KillGlowmites : public testing::Test {
  protected:
    // Three Baits and 137 Glowmites.
    void SetUp() override {
        // Two tests call SetUp again for each row of their tables, so it has to rebuild the whole
        // scene and not rely on a fresh fixture.
        world.reset();
        useBoundsOf800x600();
        addBaits(3);
        world.addGlowmites(137);
    }
    // Glowmite i follows Bait i % leaders.
    void leadRoundRobin(std::size_t leaders) {
        for (std::size_t i = 0; i < world.glowmites.size(); ++i)
            world.glowmites[i]->leader = world.baits[i % leaders].get();
    }
    // Seeds the source so that the victim draw picks world.baits[index] of three.
    static int victimDrawValue(int index) { return index * 10923 + 5000; }
    // Plants 5000, 15923 or 26846 for Bait 0, 1 or 2. It must come right before killGlowmites,
    // since any draw in between would use the value up.
    static void victimWillBe(int index) { makeNextValue(victimDrawValue(index)); }
};

// At most existing - minmites may go: from 137 with a minimum of 100 that is 37, whatever larger
// count is asked for.
TEST_F(KillGlowmites, RemovesUpToCountButNeverBelowMinmites) {
    struct Case {
        std::uint32_t existing;
        std::int32_t minmites;
        std::uint32_t count, removed;
    };
    const Case cases[] = {
        {137, 100, 20, 20},
        {137, 100, 37, 37},
        {137, 100, 38, 37},
        {137, 100, 1000, 37},
        {137, 100, 4294967295u, 37},
        {137, 0, 137, 137},
        {137, 136, 5, 1},
        {100, 100, 5, 0},
        {90, 100, 5, 0},
        {137, -1, 5, 0},  // minmites reads as 0xffffffff
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.existing << " above " << c.minmites << ", kill " << c.count);
        SetUp();
        // Shrinking the list destroys the Glowmites at its end, and their tails join fadingTails.
        // With 100 left, 37 tails are there before the kill, hence the extra 137 - existing in the
        // check below.
        world.glowmites.resize(c.existing);
        // Bait 0 leads everyone, so the victim's number of followers does not limit the kill.
        leadRoundRobin(1);
        world.settings.minmites = c.minmites;
        victimWillBe(0);
        world.killGlowmites(c.count);
        EXPECT_EQ(world.glowmites.size(), c.existing - c.removed);
        EXPECT_EQ(world.fadingTails.size(), c.removed + 137 - c.existing);
        // At or below minmites nothing is drawn either: the victim's draw is still to come.
        if (c.existing <= static_cast<std::uint32_t>(c.minmites)) {
            EXPECT_EQ(randomValue(), victimDrawValue(0));
        }
    }
}

TEST_F(KillGlowmites, TakesTheVictimsEarliestFollowersAndKeepsTheirTailsInOrder) {
    leadRoundRobin(3);
    // Leaves the list to hold the tails of this kill alone.
    world.fadingTails.clear();
    std::vector<Glowmite*> survivors;
    std::vector<Tail*> expectedTails;
    for (std::size_t i = 0; i < world.glowmites.size(); ++i) {
        // Followers of Bait 1 sit at 1, 4, 7 and so on. It has 46 of them, so the 30 earliest, up
        // to index 88, are expected to go and 16 to stay.
        if (i % 3 == 1 && expectedTails.size() < 30) {
            expectedTails.push_back(world.glowmites[i]->tail.get());
        } else {
            survivors.push_back(world.glowmites[i].get());
        }
    }
    victimWillBe(1);
    world.killGlowmites(30);

    ASSERT_EQ(world.glowmites.size(), survivors.size());
    for (std::size_t i = 0; i < survivors.size(); ++i)
        EXPECT_EQ(world.glowmites[i].get(), survivors[i]);
    ASSERT_EQ(world.fadingTails.size(), expectedTails.size());
    for (std::size_t i = 0; i < expectedTails.size(); ++i) {
        EXPECT_EQ(world.fadingTails[i].get(), expectedTails[i]);
        // The Glowmite is gone while its tail lives on, so a remaining owner pointer would dangle.
        EXPECT_EQ(world.fadingTails[i]->owner, nullptr);
    }
}

// One victim is drawn per kill, and a shortfall is not made up from other swarms. Asked for 37, a
// victim with five followers loses five and one with none loses none.
TEST_F(KillGlowmites, AVictimWithFewerFollowersLosesOnlyThose) {
    // Bait 0 leads 132 Glowmites, Bait 2 the first five, Bait 1 none.
    struct Case {
        int victim;
        std::size_t removed;
    };
    for (const Case& c : {Case{0, 37}, Case{1, 0}, Case{2, 5}}) {
        SetUp();
        leadRoundRobin(1);
        for (int i = 0; i < 5; ++i)
            world.glowmites[i]->leader = world.baits[2].get();
        victimWillBe(c.victim);
        world.killGlowmites(37);
        EXPECT_EQ(world.glowmites.size(), 137 - c.removed) << "victim " << c.victim;
    }
}

}  // namespace
