/*
 * Starts major modes on the global world and checks what they do to the Baits, the Glowmites, the
 * settings and the schedule of the next mode. A typical test resets the world, populates a scene
 * from a seed, records pointers or a snapshot, calls startMajorMode and compares. The world and
 * the random source are shared between tests, so each test resets the world before it arranges
 * anything. Where an outcome is random, a test either replays the same draws from the same seed or
 * runs many trials and checks that the results fill the expected range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "support/scene.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

// A mode that lasts for a while is ended by its own key negated: wind is 4 and its end is -4. The
// keys -1, -2, -3 and -6 end nothing and merely schedule the next mode.
constexpr int MajorModeNone = 0, MajorModeAllSwarm = 1, MajorModeKill = 2, MajorModeCreate = 3,
              MajorModeWind = 4, MajorModeMatrix = 5, MajorModeSplit = 6, MajorModeMerge = 7,
              MajorModeWindEnd = -4, MajorModeMatrixEnd = -5;

// A default scene, 20 seconds in, every Glowmite 3 seconds with its leader.
void defaultSceneAt20s(unsigned seed) {
    // The clock is moved after populating, so the schedule made by populateScene still counts from
    // 0. A followTime of 3 marks Glowmites that kept their leader, since a handover sets it to 0.
    world.reset();
    populateScene(seed);
    world.now = 20;
    for (auto& mite : world.glowmites)
        mite->followTime = 3;
}

// Returns world.baits.size() when the Bait is not in the list. It compares addresses without
// dereferencing the argument, so the merge test can ask about a Bait that the merge removed.
std::size_t indexOf(const Bait* bait) {
    for (std::size_t i = 0; i < world.baits.size(); ++i) {
        if (world.baits[i].get() == bait)
            return i;
    }
    return world.baits.size();
}

// A mode whose precondition fails must leave the scene as it was, yet still schedule the next
// mode. The number of draws is checked too, because one draw too many would shift everything that
// follows from a seed.
TEST(MajorMode, PreconditionsThatFailOnlySchedule) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int key;
        int draws;  // the schedule's two, and the count or mode a mode draws before it stops
    };
    // The default scene has 3 Baits and 137 Glowmites, which is why limits of 3 and 137 are
    // exactly reached. A limit of -1 reads as the largest unsigned value, so 137 lies below such a
    // minmites.
    const Case cases[] = {
        {"-1, as populate passes it", [] {}, -1, 2},
        {"-2", [] {}, -2, 2},
        {"-3", [] {}, -3, 2},
        {"-6", [] {}, -6, 2},
        {"8", [] {}, 8, 2},
        {"none", [] {}, MajorModeNone, 2},
        {"kill at minmites", [] { world.settings.minmites = 137; }, MajorModeKill, 2},
        {"kill below minmites", [] { world.settings.minmites = -1; }, MajorModeKill, 2},
        {"create at maxmites", [] { world.settings.maxmites = 137; }, MajorModeCreate, 2},
        {"create above maxmites", [] { world.settings.maxmites = 10; }, MajorModeCreate, 2},
        {"split at maxbaits", [] { world.settings.maxbaits = 3; }, MajorModeSplit, 2},
        {"split with no Bait",
         [] {
             // Glowmites go first because their leader pointers refer to the Baits.
             world.glowmites.clear();
             world.baits.clear();
         },
         MajorModeSplit, 2},
        {"split at the Bait ceiling",
         [] {
             // With maxbaits at -1 the setting no longer limits anything, which leaves the fixed
             // ceiling maxBaits as the reason to refuse.
             world.settings.maxbaits = -1;
             while (world.baits.size() < maxBaits)
                 world.baits.push_back(std::make_unique<Bait>());
         },
         MajorModeSplit, 2},
        {"create at the Glowmite ceiling",
         [] {
             // The setting is lifted here as well, so the mode gets as far as drawing its count,
             // the third draw, before the ceiling leaves no room.
             world.settings.maxmites = -1;
             world.addGlowmites(maxGlowmites);
         },
         MajorModeCreate, 3},
        {"merge at minbaits", [] { world.settings.minbaits = 3; }, MajorModeMerge, 2},
        {"merge with one Bait",
         [] {
             // A minbaits of 0 would permit the merge, so the refusal must come from there being a
             // single Bait. Everyone is moved to Bait 0 before the resize destroys the other two,
             // or leaders would dangle.
             world.settings.minbaits = 0;
             for (auto& mite : world.glowmites)
                 mite->leader = world.baits[0].get();
             world.baits.resize(1);
         },
         MajorModeMerge, 2},
        {"all-swarm with no choosable mode",
         [] {
             for (int k = 0; k < 8; ++k)
                 world.baitModeWeights.setWeight(k, 0);
         },
         MajorModeAllSwarm, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaultSceneAt20s(3);
        world.fadingTails.clear();
        c.arrange();
        // Taken after arranging, so that the changes made by the case itself do not count as
        // effects of the mode.
        const SceneState before = sceneState();

        // Seeding has to follow c.arrange(), because creating Baits and Glowmites also draws from
        // the source.
        seedRandom(99);
        world.startMajorMode(c.key);
        const int next = randomValue();

        EXPECT_TRUE(sceneState() == before);
        EXPECT_EQ(world.matrixStart, -1);
        // Replays the schedule from the same seed: first the mode, then the time. With the clock
        // at 20 the next mode falls from 30 up to 40.
        seedRandom(99);
        EXPECT_EQ(world.nextMajorMode, world.majorModeWeights.choose());
        EXPECT_EQ(world.nextMajorTime, 20 + 10 + 10 * randomUnit());
        // Two draws were just replayed, so the loop skips what the mode drew beyond them: once for
        // a case with 3 draws, not at all for 2. The value after that must equal the one read
        // right after the mode.
        for (int i = 2; i < c.draws; ++i)
            randomValue();
        EXPECT_EQ(next, randomValue()) << "draws other than " << c.draws;
    }
}

// Collects the changes seen over 1500 seeds and compares them with the complete range, so a count
// outside it fails as surely as one that is never reached. The lower end is a third of the gap,
// rounded down: 37 / 3 = 12 and 75 / 3 = 25.
TEST(MajorMode, KillAndCreateCountsCoverTheirRanges) {
    struct Case {
        int key;
        std::int32_t start, minmites, maxmites;
        std::uint32_t least, most;
    };
    const Case cases[] = {
        {MajorModeKill, 137, 100, 175, 12, 37},    // gap 37, from a third of it
        {MajorModeCreate, 100, 100, 175, 25, 75},  // gap 75
        {MajorModeKill, 101, 100, 175, 0, 1},      // gap 1: a third of it is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key == MajorModeKill ? "kill" : "create");
        std::set<std::uint32_t> changes;
        for (unsigned seed = 0; seed < 1500; ++seed) {
            // One Bait, so that the victim of a kill leads everyone.
            world.reset();
            world.settings.minbaits = world.settings.maxbaits = 1;
            // Equal limits make the mean exactly c.start, for example (101 + 101) / 2 = 101. The
            // limits under test are set after populating, since 100 and 175 would give 137
            // instead.
            world.settings.minmites = world.settings.maxmites = c.start;
            populateScene(seed);
            world.settings.minmites = c.minmites;
            world.settings.maxmites = c.maxmites;
            world.startMajorMode(c.key);
            // Signed, because a kill makes the difference negative: 125 - 137 = -12, a change of
            // 12.
            const auto now = static_cast<std::int32_t>(world.glowmites.size());
            changes.insert(static_cast<std::uint32_t>(std::abs(now - c.start)));
        }
        std::set<std::uint32_t> range;
        for (std::uint32_t n = c.least; n <= c.most; ++n)
            range.insert(n);
        EXPECT_EQ(changes, range);
    }
}

TEST(MajorMode, WindTriplesUntilItsEndWhichAlwaysComesNext) {
    for (unsigned seed = 0; seed < 50; ++seed) {
        defaultSceneAt20s(seed);
        world.majorModeWeights.clear();
        // With wind as the sole choice, a scheduled MajorModeWindEnd shows that the end overrides
        // the weights, and wind coming up after the end shows that they apply again.
        world.majorModeWeights.append(MajorModeWind, 1);  // whatever the weights say
        world.startMajorMode(MajorModeWind);
        EXPECT_EQ(world.settings.wind_speed, 9);
        EXPECT_EQ(world.nextMajorMode, MajorModeWindEnd);
        EXPECT_GE(world.nextMajorTime, 30);
        EXPECT_LT(world.nextMajorTime, 40);
        world.startMajorMode(MajorModeWindEnd);
        EXPECT_EQ(world.settings.wind_speed, 3);
        EXPECT_EQ(world.nextMajorMode, MajorModeWind);
    }
}

// Each axis is -1, 0 or 1, which gives 27 triples. The triple without a direction is replaced by
// (0, 1, 0), leaving 26 directions of which that one comes up twice as often.
TEST(MajorMode, MatrixAxisIsOneOfTheTwentySixGridDirections) {
    world.reset();
    world.now = 7;
    std::map<std::tuple<int, int, int>, int> seen;
    const int trials = 27 * 400;
    // Each starts at the opposite end of the range, so the first trial replaces both.
    double earliestEnd = 12, latestEnd = 11;
    for (int i = 0; i < trials; ++i) {
        // Cleared for every trial, so that finding 7 there proves this call started the matrix.
        world.matrixStart = -1;
        world.startMajorMode(MajorModeMatrix);
        ASSERT_EQ(world.matrixStart, 7);
        ASSERT_EQ(world.nextMajorMode, MajorModeMatrixEnd);
        ASSERT_GE(world.nextMajorTime, 11);
        ASSERT_LT(world.nextMajorTime, 12);
        earliestEnd = std::min(earliestEnd, world.nextMajorTime);
        latestEnd = std::max(latestEnd, world.nextMajorTime);
        const Vec3 a = world.matrixAxis;
        const auto sign = [](double c) { return (c > 0) - (c < 0); };
        const int nonZero = (a.x != 0) + (a.y != 0) + (a.z != 0);
        ASSERT_GT(nonZero, 0);
        for (double c : {a.x, a.y, a.z}) {
            if (c != 0) {
                // Unit length spread evenly over the axes in use: 1 for one axis, about 0.707 for
                // two, about 0.577 for three.
                ASSERT_DOUBLE_EQ(std::abs(c), 1 / std::sqrt(nonZero));
            }
        }
        ++seen[{sign(a.x), sign(a.y), sign(a.z)}];
    }
    // Matrix mode lasts 4 to 5 seconds of matrix clock.
    EXPECT_LT(earliestEnd, 11.01);
    EXPECT_GT(latestEnd, 11.99);
    EXPECT_EQ(seen.size(), 26u);
    for (const auto& [direction, count] : seen) {
        const bool up = direction == std::tuple{0, 1, 0};  // also stands in for no direction
        // 10800 trials over 27 triples give 400 per direction and 800 for (0, 1, 0). The tolerance
        // of a quarter accepts 300 to 500 and 600 to 1000.
        const double expected = trials / 27.0 * (up ? 2 : 1);
        EXPECT_NEAR(count, expected, 0.25 * expected);
    }
}

TEST(MajorMode, MatrixAxisOfADiagonal) {
    // Some seed gives (1, -1, 0); its axis is that direction at unit length.
    world.reset();
    world.now = 7;
    // The loop has no condition of its own; the assertion ends the test if 1000 seeds bring no
    // such direction.
    for (unsigned seed = 0;; ++seed) {
        ASSERT_LT(seed, 1000u);
        seedRandom(seed);
        world.startMajorMode(MajorModeMatrix);
        if (world.matrixAxis.x > 0 && world.matrixAxis.y < 0 && world.matrixAxis.z == 0)
            break;
    }
    EXPECT_DOUBLE_EQ(world.matrixAxis.x, 0.7071067811865475);
    EXPECT_DOUBLE_EQ(world.matrixAxis.y, -0.7071067811865475);
}

TEST(MajorMode, SplitHandsTheSourcesEarliestFollowersToACloneAtItsPosition) {
    std::set<int> moved;  // among sources with at least 17 followers
    for (unsigned seed = 0; seed < 400; ++seed) {
        SCOPED_TRACE(seed);
        defaultSceneAt20s(seed);
        ASSERT_EQ(world.baits.size(), 3u);
        // Plain pointers stay valid when the list grows, because the Baits live on the heap and
        // only their owning pointers move.
        std::vector<Bait*> baitsBefore;
        for (const auto& b : world.baits)
            baitsBefore.push_back(b.get());
        std::vector<Bait*> leadersBefore;
        for (const auto& m : world.glowmites)
            leadersBefore.push_back(m->leader);

        world.startMajorMode(MajorModeSplit);

        ASSERT_EQ(world.baits.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(world.baits[i].get(), baitsBefore[i]);
        const Bait* clone = world.baits[3].get();
        // The source is not reported, so it is recognised by sharing the clone's position. Exactly
        // one match is required, or the follower checks below would be ambiguous.
        std::vector<const Bait*> sources;
        for (std::size_t i = 0; i < 3; ++i) {
            if (world.baits[i]->position == clone->position)
                sources.push_back(world.baits[i].get());
        }
        ASSERT_EQ(sources.size(), 1u);
        const Bait* source = sources[0];

        // The clone takes a prefix of the source's followers in list order.
        int followers = 0, taken = 0;
        bool prefix = true;
        for (std::size_t i = 0; i < world.glowmites.size(); ++i) {
            const Glowmite& mite = *world.glowmites[i];
            if (leadersBefore[i] != source) {
                EXPECT_EQ(mite.leader, leadersBefore[i]);
                EXPECT_EQ(mite.followTime, 3);
                continue;
            }
            ++followers;
            if (mite.leader == clone) {
                EXPECT_TRUE(prefix) << "a later follower moved before an earlier one";
                EXPECT_EQ(mite.followTime, 0);
                ++taken;
            } else {
                // The first follower that stays closes the prefix, so any later one found with the
                // clone fails the check above.
                EXPECT_EQ(mite.leader, source);
                prefix = false;
            }
        }
        // 137 Glowmites over 4 Baits: 34.25 each, so 8 to 17 of them move.
        EXPECT_GE(taken, std::min(followers, 8));
        // 8 and 17 are a quarter and a half of 34.25, rounded down. A source with 5 followers has
        // both bounds at 5 and must hand over all of them.
        EXPECT_LE(taken, std::min(followers, 17));
        if (followers >= 17)
            moved.insert(taken);
    }
    EXPECT_EQ(moved, (std::set<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST(MajorMode, MergeHandsAWholeSwarmOverAndKeepsTheOrderOfBaits) {
    for (unsigned seed = 0; seed < 100; ++seed) {
        SCOPED_TRACE(seed);
        defaultSceneAt20s(seed);
        std::vector<Bait*> baitsBefore;
        for (const auto& b : world.baits)
            baitsBefore.push_back(b.get());
        // Leaders are kept as indexes into baitsBefore, so they can be compared with the index of
        // the Bait that disappears.
        std::vector<std::size_t> leadersBefore;
        for (const auto& m : world.glowmites)
            leadersBefore.push_back(indexOf(m->leader));

        world.startMajorMode(MajorModeMerge);

        ASSERT_EQ(world.baits.size(), 2u);
        // The one Bait that is gone, and the remaining two in their order.
        std::size_t gone = 0;
        // A missing Bait gets index 2, the new list size. If Bait 1 was merged away, Bait 0 gives
        // 0, Bait 1 gives 2, and the search stops at 1.
        while (gone < 3 && indexOf(baitsBefore[gone]) < 2)
            ++gone;
        ASSERT_LT(gone, 3u);
        std::vector<Bait*> expectedBaits = baitsBefore;
        expectedBaits.erase(expectedBaits.begin() + static_cast<std::ptrdiff_t>(gone));
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(world.baits[i].get(), expectedBaits[i]);

        const Bait* keep = nullptr;
        for (std::size_t i = 0; i < world.glowmites.size(); ++i) {
            const Glowmite& mite = *world.glowmites[i];
            if (leadersBefore[i] != gone) {
                EXPECT_EQ(mite.leader, baitsBefore[leadersBefore[i]]);
                EXPECT_EQ(mite.followTime, 3);
                continue;
            }
            // The first orphaned Glowmite tells which Bait took over, and the others must agree.
            // If the removed Bait led nobody, there is nothing to compare.
            if (!keep)
                keep = mite.leader;
            EXPECT_EQ(mite.leader, keep);
            EXPECT_NE(indexOf(mite.leader), world.baits.size());
            EXPECT_EQ(mite.followTime, 0);
        }
    }
}

TEST(MajorMode, AllSwarmBreatherStopsEverySwarmFromItsNormalState) {
    defaultSceneAt20s(8);
    Bait& looping = *world.baits[0];
    Bait& psychedelic = *world.baits[1];
    Bait& glowingHyper = *world.baits[2];
    looping.startMode(BaitModeLoop);
    psychedelic.startMode(BaitModePsychedelic);
    glowingHyper.startMode(BaitModeGlow);
    glowingHyper.startMode(BaitModeHyper);
    // Without this, finding no loopTarget after the breather would prove nothing.
    ASSERT_TRUE(looping.loopTarget);
    world.baitModeWeights.clear();
    world.baitModeWeights.append(BaitModeBreather, 1);

    world.startMajorMode(MajorModeAllSwarm);

    const Settings& s = world.settings;
    for (const auto& bait : world.baits) {
        EXPECT_FALSE(bait->loopTarget);
        EXPECT_EQ(bait->speed, 0);
        // The product of a Bait's own speedFactor and the settings is its normal state, so
        // whatever the earlier modes changed in these values must be undone.
        EXPECT_EQ(bait->accel, bait->speedFactor * s.baccel);
        EXPECT_EQ(bait->followerSpeed, bait->speedFactor * s.fspeed);
        EXPECT_EQ(bait->followerAccel, bait->speedFactor * s.faccel);
        EXPECT_EQ(bait->hueRate, bait->speedFactor * s.hue_rate);
        EXPECT_EQ(bait->nextMode, BaitModeBreather);
        // Only the breather's own end is queued; the older ends were dropped.
        ASSERT_EQ(bait->modeEvents.entries().size(), 1u);
        EXPECT_EQ(bait->modeEvents.entries()[0].event, BaitModeBreather);
        EXPECT_GE(bait->modeEvents.entries()[0].dueTime, bait->clock + 2);
        EXPECT_LT(bait->modeEvents.entries()[0].dueTime, bait->clock + 3);
    }
    // The glow's end was dropped with the others, so the glow stays on.
    EXPECT_TRUE(glowingHyper.glowTails);
}

TEST(MajorMode, AllSwarmBreatherIsSkippedWhenBaitsCannotMove) {
    world.reset();
    // Set before populateScene, so the Baits are created with it in force. The breather is the
    // sole choice, hence an empty event queue means that no mode was begun.
    world.settings.bspeed = 0;
    populateScene(8);
    world.baitModeWeights.clear();
    world.baitModeWeights.append(BaitModeBreather, 1);
    world.startMajorMode(MajorModeAllSwarm);
    for (const auto& bait : world.baits)
        EXPECT_TRUE(bait->modeEvents.entries().empty());
}

}  // namespace
