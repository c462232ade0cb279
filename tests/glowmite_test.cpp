/*
 * Checks a Glowmite against the Baits of a shared World: how it is scattered at birth, when it
 * changes leader or makes its leader rest, how it takes its colour, moves, leaves a Tail and is
 * drawn. The tests for leader changes and breathers build the Baits, construct the Glowmite, set
 * its `followTime`, fix the next random draw and then call `update` once, so that one decision is
 * seen alone. The order matters, because construction takes draws from the same generator. What an
 * update did is read from the Glowmite, its leader and the World's lists.
 */
#include "creatures/glowmite.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "creatures/bait.h"
#include "creatures/tail.h"
#include "support/feedback.h"
#include "tools/offscreen_frame.h"
#include "support/quad_strips.h"
#include "support/random_control.h"
#include "support/world_fixture.h"
#include "world/world.h"

namespace {

// Draw values of the one-in-61 defection draw: 537 / 32768 x 61 is still below 1.
constexpr int defects = 537;
// The smallest draw that fails: 538 x 61 = 32818, just over 32768, so the scaled value is a little
// above 1.
constexpr int staysPut = 538;

using GlowmiteTest = WorldTest;

// A new Bait at the end of the World's list, placed at `position`, with BaitModeGlow pending
// but not due for a long time.
Bait& addBait(const Vec3& position) {
    // The list owns the Bait through a pointer, so the returned reference stays valid when later
    // calls make the list grow. It ends when the World is reset.
    world.baits.push_back(std::make_unique<Bait>());
    Bait& b = *world.baits.back();
    b.position = position;
    b.nextMode = BaitModeGlow;
    b.nextModeTime = 1e9;
    return b;
}

TEST_F(GlowmiteTest, ConstructionScattersAroundTheCentreAndHeadsForTheLeader) {
    Bait& leader = addBait({40, -10, 5});
    for (unsigned seed = 1; seed <= 50 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        // The constructor must be the next to draw after this, since `u` holds the values it is
        // about to get. The fourth value shows afterwards that no further draw was taken.
        const std::vector<double> u = peekDraws(seed, 4);
        const Glowmite m(&leader, {10, 20, 30}, 5);
        EXPECT_EQ(randomUnit(), u[3]);  // three draws, one per axis
        EXPECT_EQ(m.position,
                  (Vec3{10 + (-5 + 10 * u[0]), 20 + (-5 + 10 * u[1]), 30 + (-5 + 10 * u[2])}));
        const Vec3 d = leader.position - m.position;
        const double l = length(d);
        EXPECT_EQ(m.velocity, (Vec3{d.x / l, d.y / l, d.z / l} * leader.followerSpeed));
        EXPECT_EQ(m.leader, &leader);
        EXPECT_EQ(m.followTime, 0);
        EXPECT_EQ(m.rgba, Rgba{});  // transparent until the first update
        EXPECT_EQ(m.hsva, (Hsva{0, 0.8f, 0.8f, 1}));
        ASSERT_TRUE(m.tail);
        EXPECT_EQ(m.tail->owner, &m);
        EXPECT_TRUE(m.tail->points.empty());
    }
    // Born on its leader: no direction, so no velocity.
    const Glowmite onLeader(&leader, leader.position, 0);
    // A scatter of 0 puts it exactly on the centre, so the distance to the leader is 0 and
    // dividing by it would give no finite velocity.
    EXPECT_EQ(onLeader.position, leader.position);
    EXPECT_EQ(onLeader.velocity, Vec3{});
}

TEST_F(GlowmiteTest, DefectsOnlyLateEnoughToAClearlyNearerBait) {
    struct Case {
        const char* what;
        double followTime;  // after this update's 0.5 s
        int draw;
        std::vector<Vec3> others;  // listed after the leader, which sits 10 units away
        int expectedLeader;        // index in the World's Baits
    };
    // The leader is 10 away, so a Bait at 8.5 is 1.5 nearer and wins, while one at 9 is exactly 1
    // nearer and does not. In the tie, the Baits at index 2 and 3 are both 5 away and index 2 is
    // kept.
    const Case cases[] = {
        {"0.5 nearer: stays", 2.5, defects, {{0, 9.5, 0}}, 0},
        {"exactly 1 nearer: stays", 2.5, defects, {{0, 9, 0}}, 0},
        {"1.5 nearer: switches", 2.5, defects, {{0, 8.5, 0}}, 1},
        {"the draw fails", 2.5, staysPut, {{0, 1, 0}}, 0},
        {"exactly 2 s: no draw at all", 2, defects, {{0, 1, 0}}, 0},
        {"a tie goes to the earlier Bait", 2.5, defects, {{0, 12, 0}, {0, 5, 0}, {0, -5, 0}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the list, so that index 0 is this case's leader again.
        world.reset();
        Bait& leader = addBait({10, 0, 0});
        for (const Vec3& p : c.others)
            addBait(p);
        Glowmite m(&leader, {}, 0);
        // The update adds its 0.5 s before it looks at the time: a case of 2 starts at 1.5,
        // reaches exactly 2 and takes no draw.
        m.followTime = c.followTime - 0.5;
        const unsigned seed = seedGivingNextValue(c.draw);
        const std::vector<double> u = peekDraws(seed, 2);
        m.update(0.5);
        const Bait* expected = world.baits[c.expectedLeader].get();
        EXPECT_EQ(m.leader, expected);
        EXPECT_EQ(m.followTime, c.expectedLeader == 0 ? c.followTime : 0);
        // `u[0]` is the defection draw itself. If it was taken, the generator goes on with `u[1]`;
        // if not, `u[0]` is still to come.
        EXPECT_EQ(randomUnit(), c.followTime > 2 ? u[1] : u[0]);
        // The chase already heads for the new leader.
        const Vec3 heading = expected->position - Vec3{};
        // The other Baits lie on the y axis and the first leader on the x axis, so pulling towards
        // the old leader after a switch would give 0 here.
        EXPECT_GT(dot(m.acceleration, heading), 0);
    }
}

TEST_F(GlowmiteTest, AFarGlowmiteMakesItsLeaderTakeABreather) {
    struct Case {
        const char* what;
        double followTime;  // after this update's 0.5 s
        double distance;
        int draw;
        bool looping, stopped;
        bool breather;
    };
    // The last case has no second Bait to go to: the draw succeeds, the leader stays, and the
    // breather is still passed over.
    const Case cases[] = {
        {"far and long enough", 5.5, 250, staysPut, false, false, true},
        {"exactly 5 s is not long enough", 5, 250, staysPut, false, false, false},
        {"exactly 200 is far enough", 5.5, 200, staysPut, false, false, true},
        {"199.5 is not", 5.5, 199.5, staysPut, false, false, false},
        {"a looping leader is left alone", 5.5, 250, staysPut, true, false, false},
        {"a stopped leader is left alone", 5.5, 250, staysPut, false, true, false},
        {"skipped after a successful defection draw", 5.5, 250, defects, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        Bait& leader = addBait({c.distance, 0, 0});
        if (c.looping)
            leader.loopTarget = Vec3{1, 1, 1};
        if (c.stopped)
            leader.speed = 0;
        Glowmite m(&leader, {}, 0);
        m.followTime = c.followTime - 0.5;
        // Must come after the constructor, whose three draws would otherwise use up this value.
        makeNextValue(c.draw);
        m.update(0.5);
        EXPECT_EQ(m.leader, &leader);
        EXPECT_EQ(leader.nextMode, c.breather ? BaitModeBreather : BaitModeGlow);
        // A breather replaces which mode comes next, not when it comes.
        EXPECT_EQ(leader.nextModeTime, 1e9);
    }
}

// The new leader is 30 nearer, so the switch happens. Both Baits are beyond 200 and the follow
// time is past 5 s, so either would be sent to rest if the distance check ran as well.
TEST_F(GlowmiteTest, NoBreatherForTheOldOrTheNewLeaderWhenItDefects) {
    Bait& old = addBait({250, 0, 0});
    Bait& nearer = addBait({0, 220, 0});
    Glowmite m(&old, {}, 0);
    m.followTime = 6;
    makeNextValue(defects);
    m.update(0.1);
    EXPECT_EQ(m.leader, &nearer);
    EXPECT_EQ(old.nextMode, BaitModeGlow);
    EXPECT_EQ(nearer.nextMode, BaitModeGlow);
}

TEST_F(GlowmiteTest, HueIsTintedBySpeed) {
    struct Case {
        float leaderHue;
        double followerSpeed;
        Vec3 velocity;  // in units of the follower speed
        float hue;
        Vec3 velocityAfter;
    };
    // These hues fit the leader's hue - 20 + 40 x the sum of the squared velocity components, in
    // units of the follower speed. Half speed on one axis gives 100 - 20 + 40 x 0.25 = 90, and
    // full speed on three axes gives 80 + 120 = 200.
    const Case cases[] = {
        {100, 40, {0, 0, 0}, 80, {0, 0, 0}},
        {100, 40, {1, 0, 0}, 120, {1, 0, 0}},
        {100, 40, {0, -1, 0}, 120, {0, -1, 0}},
        {100, 40, {1, 1, 1}, 200, {1, 1, 1}},
        {350, 40, {1, 1, -1}, 90, {1, 1, -1}},  // 450 wraps to 90
        {10, 40, {0, 0, 0}, 350, {0, 0, 0}},    // -10 wraps to 350
        {100, 40, {0.5, 0, 0}, 90, {0.5, 0, 0}},
        // A follower speed of 0 holds the Glowmite still and gives the hue at rest.
        {100, 0, {3, 0, 0}, 80, {0, 0, 0}},
        {10, 0, {3, -2, 1}, 350, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.leaderHue << " f " << c.followerSpeed << " v (" << c.velocity.x << ", "
                     << c.velocity.y << ", " << c.velocity.z << ")");
        world.reset();
        Bait& leader = addBait({5, 6, 7});
        leader.hsva = {c.leaderHue, 0.5f, 0.7f, 0.3f};
        leader.followerSpeed = c.followerSpeed;
        // On its leader: no pursuit, so the velocity stays as it is for this update.
        Glowmite m(&leader, leader.position, 0);
        // With a follower speed of 0 the velocity is used as it stands. Scaling it by 0 would
        // start the Glowmite at rest, and the update would have nothing to stop.
        const double scale = c.followerSpeed != 0 ? c.followerSpeed : 1;
        m.velocity = c.velocity * scale;
        m.update(0.1);
        EXPECT_EQ(m.acceleration, Vec3{});
        EXPECT_EQ(m.velocity, c.velocityAfter * scale);
        EXPECT_TRUE(allFinite(m.position));
        EXPECT_FLOAT_EQ(m.hsva.hue, c.hue);
        EXPECT_EQ(m.hsva.saturation, 0.5f);
        EXPECT_EQ(m.hsva.value, 0.7f);
        EXPECT_EQ(m.hsva.alpha, 0.3f);
        EXPECT_EQ(m.rgba, hsvToRgb(m.hsva));
    }
}

TEST_F(GlowmiteTest, UpdateChasesMovesAndGrowsTheTail) {
    Bait& leader = addBait({30, 40, 0});  // 50 units away
    leader.followerAccel = 100;
    leader.followerSpeed = 10;
    leader.glowTails = true;
    Glowmite m(&leader, {}, 0);
    // Replaces the velocity from construction, so that x passes the limit within one update and y
    // does not.
    m.velocity = {9, 0, 0};
    m.update(0.1);
    // The direction (30, 40) / 50 times the acceleration of 100 gives (60, 80). Over 0.1 s that
    // adds 6 and 8 to the velocity (9, 0).
    EXPECT_NEAR(m.acceleration.x, 60, 1e-12);
    EXPECT_NEAR(m.acceleration.y, 80, 1e-12);
    EXPECT_NEAR(m.velocity.x, 10, 1e-12);  // 15 clamped to the follower speed
    // The limit holds for each axis by itself: (10, 8) is about 12.8 long, more than the follower
    // speed of 10.
    EXPECT_NEAR(m.velocity.y, 8, 1e-12);
    // The move uses the velocity already changed and clamped, from a start at the origin.
    EXPECT_EQ(m.position, m.velocity * 0.1);
    EXPECT_DOUBLE_EQ(m.followTime, 0.1);
    ASSERT_EQ(m.tail->points.size(), 1u);
    const TailPoint& newest = m.tail->points.front();
    // The point is added after the move and the colouring, so it carries this update's position
    // and colour.
    EXPECT_EQ(newest.position, m.position);
    EXPECT_EQ(newest.rgba, m.rgba);
    EXPECT_TRUE(newest.glow);
    EXPECT_EQ(newest.age, 0);
}

TEST_F(GlowmiteTest, DeletingItLeavesItsTailFadingInTheWorld) {
    Bait& leader = addBait({30, 0, 0});
    Arrow* m = new Glowmite(&leader, {}, 0);
    m->update(0.1);
    m->update(0.1);
    // Taken before the delete, to show that the same Tail object passes to the World rather than a
    // copy of it.
    Tail* tail = static_cast<Glowmite*>(m)->tail.get();
    delete m;  // through the base class
    ASSERT_EQ(world.fadingTails.size(), 1u);
    EXPECT_EQ(world.fadingTails[0].get(), tail);
    EXPECT_EQ(tail->owner, nullptr);
    EXPECT_EQ(tail->points.size(), 2u);
    EXPECT_EQ(leader.nextMode, BaitModeGlow);
    // Without an owner it no longer grows.
    EXPECT_FALSE(tail->update(0.1));
    EXPECT_EQ(tail->points.size(), 2u);
}

TEST_F(GlowmiteTest, DrawsItsGlyphThenItsTailInSceneCoordinates) {
    OffscreenFrame gl(64, 64);
    Bait& leader = addBait({30, 0, 0});
    Glowmite m(&leader, {0, 10, 0}, 0);
    for (int i = 0; i < 3; ++i)
        m.update(0.1);
    const auto polygons = captureObjectFeedback([&] { m.draw(); });
    // Six glyph triangles, then two strips of four triangles each.
    ASSERT_EQ(polygons.size(), 6u + 2 * 4);
    // The glyph is drawn around the Glowmite's own position, with its corners at most 4.5 units
    // away on x and y.
    for (int i = 0; i < 6; ++i) {
        for (const FeedbackVertex& v : polygons[i]) {
            EXPECT_NEAR(v.x, m.position.x, 3 * 1.5 + 1e-3);
            EXPECT_NEAR(v.y, m.position.y, 3 * 1.5 + 1e-3);
        }
    }
    const auto strips =
        quadStrips(std::vector<FeedbackPolygon>(polygons.begin() + 6, polygons.end()));
    // Three updates leave three points, and so two strips between neighbours. Strip i has its
    // third vertex on point i, counted from the newest.
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const Vec3& a = m.tail->points[i].position;
        EXPECT_NEAR(strips[i][2].x, a.x, 1e-3);
        EXPECT_NEAR(strips[i][2].y, a.y, 1e-3);
        EXPECT_NEAR(strips[i][2].z, a.z, 1e-3);
    }
}

}  // namespace
