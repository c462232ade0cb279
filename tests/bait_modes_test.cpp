/*
 * Exercises the timed modes of a Bait: what a start writes, which end it queues, what that end
 * restores and how overlapping modes affect each other. Most tests call startMode and endMode
 * directly and inspect the fields. Randomness is pinned by seeds: peekDraws lists the draws of a
 * seed in advance, so drawn values can be predicted and the number of draws checked. An end writes
 * the normal values, settings scaled by speedFactor, and not what was there before the start; many
 * of the interaction results follow from that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "creatures/bait.h"
#include "support/random_control.h"
#include "support/world_fixture.h"
#include "world/world.h"

namespace {

// Everything a mode may change, apart from the schedule of the next mode.
struct ModeFields {
    double speed, accel, followerSpeed, followerAccel, hueRate;
    bool glowTails;
    std::optional<Vec3> loopTarget;
    float saturation;
    // Counting the queued ends makes a mode that queues one show up as a change even if it writes
    // no other field.
    std::size_t pendingEnds;
    friend bool operator==(const ModeFields&, const ModeFields&) = default;
};

ModeFields fieldsOf(const Bait& b) {
    // The order has to follow the declarations in ModeFields. The first five are all doubles, so a
    // swapped pair would still compile.
    return {b.speed,         b.accel,           b.followerSpeed,
            b.followerAccel, b.hueRate,         b.glowTails,
            b.loopTarget,    b.hsva.saturation, b.modeEvents.entries().size()};
}

// The normal speeds and hue rate with the default Settings (bspeed 50, baccel 600, fspeed 100,
// faccel 300, hue_rate 15), and no loop.
void expectNormalMotion(const Bait& b) {
    // The factor is read from the Bait, so the check holds for whatever factor it carries. With
    // 1.25 the normal speed is 62.5 and the normal accel 750.
    const double sf = b.speedFactor;
    EXPECT_EQ(b.speed, 50 * sf);
    EXPECT_EQ(b.accel, 600 * sf);
    EXPECT_EQ(b.followerSpeed, 100 * sf);
    EXPECT_EQ(b.followerAccel, 300 * sf);
    EXPECT_EQ(b.hueRate, 15 * sf);
    EXPECT_FALSE(b.loopTarget);
}

// All the normal values, plain tails and the normal saturation among them.
void expectNormal(const Bait& b) {
    expectNormalMotion(b);
    EXPECT_FALSE(b.glowTails);
    EXPECT_EQ(b.hsva.saturation, 0.8f);
}

// The key the World's bait-mode weights give for the draw u.
int chosenBy(double u) {
    // Turns the draw back into an integer, 0.5 into 16384, and makes it the generator's next
    // value, so choose() works from the same draw that startMode will use.
    makeNextValue(static_cast<int>(u * 32768));
    return world.baitModeWeights.choose();
}

using BaitModes = WorldTest;

TEST_F(BaitModes, EachModeStartsSchedulesItsEndAndEnds) {
    using InForce = std::function<void(const Bait&, const std::vector<double>& u)>;
    struct Case {
        int key;
        int ownDraws;  // drawn after the schedule's two, before the duration
        // A mode lasts base + span * draw on the Bait's clock: a breather from 2 to just under 3,
        // a glow from 10 to just under 20.
        double base, span;
        InForce inForce;  // u[2] is the mode's first own draw
    };
    const Case cases[] = {
        {BaitModeBreather, 0, 2, 1, [](const Bait& b, auto&) { EXPECT_EQ(b.speed, 0); }},
        {BaitModeLoop, 3, 5, 5,
         [](const Bait& b, auto& u) {
             ASSERT_TRUE(b.loopTarget);
             // Each component lies from -10 to just under 10; a draw of 0.75 gives 5. The three
             // draws are used in the order x, y, z.
             const Vec3 offset{20 * u[2] - 10, 20 * u[3] - 10, 20 * u[4] - 10};
             EXPECT_EQ(*b.loopTarget, b.position + offset);
             EXPECT_EQ(b.accel, b.speed * b.speed / 20);
         }},
        {BaitModePsychedelic, 1, 10, 5,
         [](const Bait& b, auto& u) { EXPECT_EQ(b.hueRate, (10 + std::floor(6 * u[2])) * 15); }},
        {BaitModeGlow, 0, 10, 10, [](const Bait& b, auto&) { EXPECT_TRUE(b.glowTails); }},
        {BaitModeHyper, 0, 10, 10,
         [](const Bait& b, auto&) {
             // With the default settings these are 1.5 times bspeed and baccel, twice fspeed and
             // three times faccel. The speedFactor does not enter, unlike in the normal values.
             EXPECT_EQ(b.speed, 75);
             EXPECT_EQ(b.accel, 900);
             EXPECT_EQ(b.followerSpeed, 200);
             EXPECT_EQ(b.followerAccel, 900);
         }},
        {BaitModeFaded, 1, 10, 10,
         [](const Bait& b, auto& u) {
             // The long constant is what 0.6 - 0.4 yields in double arithmetic. The comparison is
             // exact, so a plain 0.2 could round to a different float for some draws.
             EXPECT_EQ(b.hsva.saturation, static_cast<float>(0.4 + 0.19999999999999996 * u[2]));
             EXPECT_GE(b.hsva.saturation, 0.4f);
             EXPECT_LT(b.hsva.saturation, 0.6f);
         }},
    };
    for (const Case& c : cases) {
        // HasFailure covers the whole test, so after one failure the remaining seeds and the later
        // cases are skipped instead of repeating the message.
        for (unsigned seed = 1; seed <= 30 && !HasFailure(); ++seed) {
            SCOPED_TRACE(::testing::Message() << "key " << c.key << " seed " << seed);
            Bait b;
            // A clock away from zero shows that due times count from the current clock.
            b.clock = 3.25;
            // The order of the draws is u[0] for the next mode, u[1] for its time, then the mode's
            // own draws, then one for the duration. A loop needs the most, up to u[5], and the
            // closing check reads u[6], so eight are enough.
            const std::vector<double> u = peekDraws(seed, 8);
            const int expectedNext = chosenBy(u[0]);
            // chosenBy has just interfered with the generator. Without this second seeding
            // startMode would not begin with u[0].
            seedRandom(seed);

            b.startMode(c.key);
            EXPECT_EQ(b.nextMode, expectedNext);
            EXPECT_EQ(b.nextModeTime, 3.25 + 10 + 5 * u[1]);
            c.inForce(b, u);
            // The index of the duration's draw: for a loop 2 + 3 = 5, so u[5] sets the due time
            // and u[6] must be the next value the generator gives.
            const int last = 2 + c.ownDraws;
            ASSERT_EQ(b.modeEvents.entries().size(), 1u);
            EXPECT_EQ(b.modeEvents.entries()[0].event, c.key);
            EXPECT_EQ(b.modeEvents.entries()[0].dueTime, 3.25 + c.base + c.span * u[last]);
            EXPECT_EQ(randomUnit(), u[last + 1]);  // nothing more was drawn

            b.endMode(c.key);
            expectNormal(b);
        }
    }
}

TEST_F(BaitModes, AnEndWritesTheNormalValuesOfItsOwnFieldsOnly) {
    // Followers stands for two fields, the followers' speed and accel, which are restored
    // together.
    enum Field { Speed, Accel, Followers, HueRate, Glow, Loop, Saturation };
    struct Case {
        int key;
        std::set<Field> covered;
    };
    const Case cases[] = {
        {BaitModeBreather, {Speed}},
        {BaitModeLoop, {Loop, Accel}},
        {BaitModePsychedelic, {HueRate}},
        {BaitModeGlow, {Glow}},
        {BaitModeHyper, {Speed, Accel, Followers}},
        {BaitModeFaded, {Saturation}},
        {BaitModeNone, {}},
        {BaitModeNormal, {}},
        {-1, {}},
        {8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Bait b;
        // With this factor the products are exact in binary and differ from the bare settings: 50
        // becomes 62.5, 600 becomes 750 and 15 becomes 18.75. An end that forgot the factor would
        // fail.
        b.speedFactor = 1.25;
        // Every field away from its normal value, as if all modes were in force.
        b.speed = 1;
        b.accel = 2;
        b.followerSpeed = 3;
        b.followerAccel = 4;
        b.hueRate = 5;
        b.glowTails = true;
        b.loopTarget = Vec3{6, 7, 8};
        b.hsva.saturation = 0.5f;
        // The expectation starts from the altered values, and only the covered fields are replaced
        // below. A field that an end restores without owning it therefore shows up as a
        // difference, as does a change in the number of queued ends.
        ModeFields expected = fieldsOf(b);
        const auto covers = [&](Field f) { return c.covered.count(f) != 0; };
        if (covers(Speed))
            expected.speed = 62.5;
        if (covers(Accel))
            expected.accel = 750;
        if (covers(Followers)) {
            expected.followerSpeed = 125;
            expected.followerAccel = 375;
        }
        if (covers(HueRate))
            expected.hueRate = 18.75;
        if (covers(Glow))
            expected.glowTails = false;
        if (covers(Loop))
            expected.loopTarget.reset();
        if (covers(Saturation))
            expected.saturation = 0.8f;
        b.endMode(c.key);
        EXPECT_EQ(fieldsOf(b), expected);
    }
}

TEST_F(BaitModes, NormalRestoresSpeedsAndHueRateButNotGlowOrSaturation) {
    Bait b;
    b.speed = b.accel = b.followerSpeed = b.followerAccel = b.hueRate = 1;
    b.loopTarget = Vec3{1, 2, 3};
    b.glowTails = true;
    b.hsva.saturation = 0.5f;
    seedRandom(4);
    const std::vector<double> u = peekDraws(4, 3);
    b.startMode(BaitModeNormal);
    expectNormalMotion(b);
    EXPECT_TRUE(b.glowTails);
    EXPECT_EQ(b.hsva.saturation, 0.5f);
    EXPECT_TRUE(b.modeEvents.entries().empty());
    // Normal takes just the schedule's two draws, since it has no duration, so the third one is
    // still to come.
    EXPECT_EQ(randomUnit(), u[2]);
}

TEST_F(BaitModes, NoneAndUnknownKeysOnlyReschedule) {
    for (const int key : {0, -1, 8, 99, -5}) {
        SCOPED_TRACE(key);
        Bait b;
        b.clock = 7;
        const ModeFields before = fieldsOf(b);
        // There is no separate seeding here: the test relies on peekDraws leaving the generator at
        // the start of the sequence for seed 21.
        const std::vector<double> u = peekDraws(21, 3);
        b.startMode(key);
        EXPECT_EQ(fieldsOf(b), before);
        // A key that starts nothing still costs the schedule's two draws and sets the next time 10
        // to 15 ahead of the clock.
        EXPECT_EQ(b.nextModeTime, 7 + 10 + 5 * u[1]);
        EXPECT_EQ(randomUnit(), u[2]);
    }
}

TEST_F(BaitModes, WithoutChoosableWeightsNothingEverStarts) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty table" : "all weights zero");
        world.reset();
        world.baitModeWeights.clear();
        if (!empty)
            for (int key = 0; key < 8; ++key)
                world.baitModeWeights.append(key, 0);
        seedRandom(8);
        // The Bait has to be created after the weights are in place, because it already holds a
        // chosen next mode when its constructor returns.
        Bait b;
        EXPECT_EQ(b.nextMode, -1);
        for (int i = 0; i < 400; ++i) {  // 40 s of Bait clock
            // Waits between choices stay below 15 seconds, so 40 seconds make the choice come up
            // repeatedly, and it must find nothing each time.
            b.update(0.1);
            ASSERT_EQ(b.nextMode, -1);
            ASSERT_TRUE(b.modeEvents.entries().empty());
            // A choice that fails must still move the next time forward within the same update.
            ASSERT_GT(b.nextModeTime, b.clock);
        }
        expectNormal(b);
    }
}

TEST_F(BaitModes, Interactions) {
    enum Op { Start, End };
    struct Step {
        Op op;
        int key;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::function<void(const Bait&)> check;
    };
    // The factor keeps the two speeds apart: the normal one is 62.5, while hyper's stays 75, so a
    // check on the speed tells which was written last.
    const double sf = 1.25;
    const Case cases[] = {
        {"a second breather is skipped",
         {{Start, BaitModeBreather}, {Start, BaitModeBreather}},
         [](const Bait& b) {
             EXPECT_EQ(b.speed, 0);
             // One queued end shows that the refused second start left the queue alone, so the
             // first breather keeps its original end.
             EXPECT_EQ(b.modeEvents.entries().size(), 1u);
         }},
        {"no loop during a breather",
         {{Start, BaitModeBreather}, {Start, BaitModeLoop}},
         [](const Bait& b) {
             EXPECT_FALSE(b.loopTarget);
             EXPECT_EQ(b.modeEvents.entries().size(), 1u);
         }},
        {"no breather and no second loop during a loop",
         {{Start, BaitModeLoop}, {Start, BaitModeBreather}, {Start, BaitModeLoop}},
         [=](const Bait& b) {
             EXPECT_EQ(b.speed, 50 * sf);
             EXPECT_TRUE(b.loopTarget);
             // 62.5 * 62.5 / 20 = 195.3125, taken from the scaled speed.
             EXPECT_EQ(b.accel, 50 * sf * 50 * sf / 20);
             EXPECT_EQ(b.modeEvents.entries().size(), 1u);
         }},
        {"hyper moves a resting Bait again",
         {{Start, BaitModeBreather}, {Start, BaitModeHyper}},
         [](const Bait& b) { EXPECT_EQ(b.speed, 75); }},
        {"the breather's end then leaves only the speed normal",
         {{Start, BaitModeBreather}, {Start, BaitModeHyper}, {End, BaitModeBreather}},
         [=](const Bait& b) {
             // The breather's end writes 62.5 over hyper's 75, because an end does not look at
             // which other modes are running. Hyper's remaining fields are not its own and stay.
             EXPECT_EQ(b.speed, 50 * sf);
             EXPECT_EQ(b.accel, 900);
             EXPECT_EQ(b.followerSpeed, 200);
             EXPECT_EQ(b.followerAccel, 900);
         }},
        {"a breather stops a hyper Bait until its end restores the normal speed",
         {{Start, BaitModeHyper}, {Start, BaitModeBreather}},
         [](const Bait& b) { EXPECT_EQ(b.speed, 0); }},
        {"the breather's end then restores the normal speed, not the hyper one",
         {{Start, BaitModeHyper}, {Start, BaitModeBreather}, {End, BaitModeBreather}},
         [=](const Bait& b) {
             EXPECT_EQ(b.speed, 50 * sf);
             EXPECT_EQ(b.followerSpeed, 200);
         }},
        {"hyper replaces the loop's accel and the loop goes on",
         {{Start, BaitModeLoop}, {Start, BaitModeHyper}},
         [](const Bait& b) {
             EXPECT_EQ(b.accel, 900);
             EXPECT_TRUE(b.loopTarget);
         }},
        {"the loop's end then clears the target and the accel only",
         {{Start, BaitModeLoop}, {Start, BaitModeHyper}, {End, BaitModeLoop}},
         [=](const Bait& b) {
             EXPECT_FALSE(b.loopTarget);
             // The end writes the normal 750, not hyper's 900, although hyper was the last to set
             // the accel.
             EXPECT_EQ(b.accel, 600 * sf);
             EXPECT_EQ(b.speed, 75);
         }},
        {"hyper's end leaves a psychedelic hue rate alone",
         {{Start, BaitModePsychedelic}, {Start, BaitModeHyper}, {End, BaitModeHyper}},
         [=](const Bait& b) {
             // A psychedelic rate is at least ten times the set 15, far above the normal 18.75.
             EXPECT_GE(b.hueRate, 150);
             EXPECT_EQ(b.speed, 50 * sf);
         }},
        {"a loop during hyper takes its accel from the raised speed",
         {{Start, BaitModeHyper}, {Start, BaitModeLoop}},
         [](const Bait& b) { EXPECT_EQ(b.accel, 75.0 * 75 / 20); }},
        {"an end without a loop target only resets the accel",
         {{Start, BaitModeHyper}, {End, BaitModeLoop}},
         [=](const Bait& b) {
             // The end does not depend on a target being present: the accel drops from hyper's 900
             // to 750 all the same.
             EXPECT_FALSE(b.loopTarget);
             EXPECT_EQ(b.accel, 600 * sf);
             EXPECT_EQ(b.speed, 75);
         }},
        {"normal cuts short loop, psychedelic and hyper, not glow or faded",
         {{Start, BaitModeLoop},
          {Start, BaitModePsychedelic},
          {Start, BaitModeGlow},
          {Start, BaitModeHyper},
          {Start, BaitModeFaded},
          {Start, BaitModeNormal}},
         [=](const Bait& b) {
             EXPECT_FALSE(b.loopTarget);
             EXPECT_EQ(b.speed, 50 * sf);
             EXPECT_EQ(b.accel, 600 * sf);
             EXPECT_EQ(b.followerSpeed, 100 * sf);
             EXPECT_EQ(b.followerAccel, 300 * sf);
             EXPECT_EQ(b.hueRate, 15 * sf);
             EXPECT_TRUE(b.glowTails);
             // Faded stays below 0.6 and the normal saturation is 0.8, so this shows that faded is
             // still in force.
             EXPECT_LT(b.hsva.saturation, 0.6f);
             EXPECT_EQ(b.modeEvents.entries().size(), 5u);  // their ends stay queued
         }},
        {"normal cuts short a breather; its end stays queued",
         {{Start, BaitModeBreather}, {Start, BaitModeNormal}},
         [=](const Bait& b) {
             EXPECT_EQ(b.speed, 50 * sf);
             EXPECT_EQ(b.modeEvents.entries().size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seedRandom(17);
        Bait b;
        b.speedFactor = sf;
        // The constructor ran before the factor was replaced, so the fields may still reflect the
        // old one. Starting Normal rewrites them for 1.25 and queues no end, so the counts in the
        // checks include only the steps of the case.
        b.startMode(BaitModeNormal);
        for (const Step& s : c.steps) {
            if (s.op == Start) {
                b.startMode(s.key);
            } else {
                // The end is applied directly and its entry stays in the queue, so the counts
                // reflect starts only.
                b.endMode(s.key);
            }
        }
        c.check(b);
    }
}

TEST_F(BaitModes, TheEarliestEndOfARepeatedModeRestoresItsNormalValue) {
    struct Case {
        int key;
        std::function<bool(const Bait&)> inForce;
    };
    // Breather and loop are absent because a second start is refused while either runs, so neither
    // can have two ends queued this way.
    const Case cases[] = {
        {BaitModePsychedelic, [](const Bait& b) { return b.hueRate >= 150; }},
        {BaitModeGlow, [](const Bait& b) { return b.glowTails; }},
        {BaitModeHyper, [](const Bait& b) { return b.speed == 75; }},
        {BaitModeFaded, [](const Bait& b) { return b.hsva.saturation < 0.6f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Bait b;
        b.clock = 0;
        b.startMode(c.key);
        // The modes listed last at least 10, so at 3 the first one is still running and the two
        // overlap.
        b.clock = 3;
        b.startMode(c.key);
        ASSERT_TRUE(c.inForce(b));
        ASSERT_EQ(b.modeEvents.entries().size(), 2u);
        // The first end comes due although the second start has not run its course.
        b.clock = b.modeEvents.entries()[0].dueTime;
        ASSERT_TRUE(b.modeEvents.isDue(b.clock));
        b.endMode(b.modeEvents.popFront());
        EXPECT_FALSE(c.inForce(b));
        expectNormal(b);
        EXPECT_FALSE(b.modeEvents.isDue(b.clock));
        // The later end finds the normal values already in place and writes them again, which must
        // change nothing.
        b.endMode(b.modeEvents.popFront());
        expectNormal(b);
    }
}

TEST_F(BaitModes, LoopAroundTheOriginAtSpeedSixty) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Bait b;
        // With the Bait at the origin the target equals the drawn offset, so its range can be
        // checked directly.
        b.position = {};
        b.speed = 60;
        seedRandom(seed);
        b.startMode(BaitModeLoop);
        ASSERT_TRUE(b.loopTarget);
        for (const double c : {b.loopTarget->x, b.loopTarget->y, b.loopTarget->z}) {
            EXPECT_GE(c, -10);
            EXPECT_LT(c, 10);
        }
        // 60 * 60 / 20 = 180: the accel follows the speed in force at the start, here one set by
        // hand, and not the bspeed setting.
        EXPECT_EQ(b.accel, 180);
    }
}

TEST_F(BaitModes, PsychedelicMultipliesTheSetHueRateWhateverTheSpeedFactor) {
    std::set<double> rates;
    for (const double sf : {0.7, 1.0, 1.39}) {
        for (unsigned seed = 1; seed <= 100; ++seed) {
            Bait b;
            b.speedFactor = sf;
            seedRandom(seed);
            b.startMode(BaitModePsychedelic);
            rates.insert(b.hueRate);
        }
    }
    // The rate is 15 times a whole number from 10 to 15, so the products are exact and can be
    // compared as a set. Equality demands that all six turn up among the seeds and that no factor
    // adds another; a scaled rate such as 0.7 * 150 = 105 would break it.
    EXPECT_EQ(rates, (std::set<double>{150, 165, 180, 195, 210, 225}));
}

}  // namespace
