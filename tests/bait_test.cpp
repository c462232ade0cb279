/*
 * Checks a Bait from construction through steering, modes and drawing by comparing its public
 * state with values worked out from the same random draws. The tests share one random generator. A
 * test fixes the coming draws with a seed or makeNextDraws, lets the Bait use them, and then
 * compares the next randomUnit() with the draw that should follow. Constructing a Bait draws as
 * well, so the steering tests fix their draws only once the Bait exists. Bounds, settings and mode
 * weights are globals, which a test changes before it acts.
 */
#include "creatures/bait.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "support/feedback.h"
#include "tools/offscreen_frame.h"
#include "support/random_control.h"
#include "support/world_fixture.h"
#include "world/world.h"

namespace {

// A draw in the lower half of the unit range turns an axis's acceleration round, and one in the
// upper half leaves it alone.
constexpr DrawRange flip{0, 0.5};
constexpr DrawRange keep{0.5, 1};

using BaitTest = WorldTest;

// Gives a Bait round numbers: inside the bounds, accel 10, a flip due now, no mode due.
void makeCalm(Bait& b) {
    b.position = {};
    b.accel = 10;
    b.clock = 5;
    // Equal to clock, which already counts as due, so steer() alone takes the flip without any
    // time passing.
    b.nextTurnTime = 5;
    b.turnInterval = 2;
    b.nextModeTime = 100;
}

TEST_F(BaitTest, ConstructionTakesThirteenDrawsInOrder) {
    const Settings& s = world.settings;
    std::set<float> hues;
    for (unsigned seed = 1; seed <= 400 && !HasFailure(); ++seed) {
        SCOPED_TRACE(seed);
        // Thirteen draws for the constructor and a fourteenth to show where it stopped.
        const std::vector<double> u = peekDraws(seed, 14);
        // Scales the third draw back to an integer, so that choose() picks from the weights table
        // with the same value the constructor will meet.
        makeNextValue(static_cast<int>(u[2] * 32768));
        const int expectedMode = world.baitModeWeights.choose();
        // peekDraws and choose() have used the generator, so it goes back to the start of the
        // seed; otherwise the constructor's first draw would not be u[0].
        seedRandom(seed);

        const Bait b;
        EXPECT_EQ(randomUnit(), u[13]);  // nothing more was drawn

        EXPECT_EQ(b.clock, 10 * u[0]);
        const double sf = 0.7 + 0.7 * u[1];
        EXPECT_EQ(b.speedFactor, sf);
        EXPECT_EQ(b.nextMode, expectedMode);
        EXPECT_EQ(b.nextModeTime, b.clock + 10 + 5 * u[3]);
        EXPECT_EQ(b.speed, sf * s.bspeed);
        EXPECT_EQ(b.accel, sf * s.baccel);
        EXPECT_EQ(b.followerSpeed, sf * s.fspeed);
        EXPECT_EQ(b.followerAccel, sf * s.faccel);
        EXPECT_EQ(b.hueRate, sf * s.hue_rate);
        // For example, a draw of 0.5 gives 6.5, rounded down to 6, and so a hue of 180.
        EXPECT_EQ(b.hsva.hue, static_cast<float>(30 * std::floor(13 * u[4])));
        EXPECT_EQ(b.turnInterval, 1 + 3 * u[5]);
        // The first turn comes at least 0.5 after the clock and at most one turnInterval after it:
        // with an interval of 2.5 and a draw of 0.5 it is due at clock + 1.5.
        EXPECT_EQ(b.nextTurnTime, b.clock + 0.5 + (b.turnInterval - 0.5) * u[6]);
        EXPECT_EQ(b.position, (Vec3{-100 + 200 * u[7], -80 + 160 * u[8], -50 + 100 * u[9]}));
        // Toward the origin at full speed.
        const double l = length(b.position);
        // Compared within a few rounding steps, not exactly, because the direction may be
        // normalised in another order of operations.
        EXPECT_DOUBLE_EQ(b.velocity.x, -b.position.x / l * b.speed);
        EXPECT_DOUBLE_EQ(b.velocity.y, -b.position.y / l * b.speed);
        EXPECT_DOUBLE_EQ(b.velocity.z, -b.position.z / l * b.speed);
        const std::array<double, 3> a = {b.acceleration.x, b.acceleration.y, b.acceleration.z};
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(a[axis], u[10 + axis] < 0.5 ? -b.accel : b.accel) << axis;

        EXPECT_EQ(b.rgba, hsvToRgb(b.hsva));
        EXPECT_EQ(b.hsva.saturation, 0.8f);
        EXPECT_TRUE(b.modeEvents.entries().empty());
        EXPECT_FALSE(b.glowTails);
        EXPECT_FALSE(b.loopTarget);
        hues.insert(b.hsva.hue);
    }
    // Thirteen hues from 0 to 360 in steps of 30; 360 is kept as it is.
    EXPECT_EQ(hues.size(), 13u);
    EXPECT_EQ(*hues.begin(), 0);
    EXPECT_EQ(*hues.rbegin(), 360);
}

TEST_F(BaitTest, AtTheOriginStartsStillButAccelerating) {
    // A position of length 0 has no direction to the origin, so the velocity must come out as zero
    // and not as NaN.
    sceneBounds = {};  // every position draw lands on 0
    seedRandom(3);
    const Bait b;
    EXPECT_EQ(b.position, Vec3{});
    EXPECT_EQ(b.velocity, Vec3{});
    EXPECT_EQ(std::abs(b.acceleration.x), b.accel);
    EXPECT_EQ(std::abs(b.acceleration.y), b.accel);
    EXPECT_EQ(std::abs(b.acceleration.z), b.accel);
}

TEST_F(BaitTest, HueWrapsIntoZeroTo360) {
    struct Case {
        float hue;
        float wrapped;
    };
    // Multiples of 360 keep the end they come from: 720 becomes 360, while -720 becomes 0. Other
    // hues just lose or gain whole turns, as 725 - 720 = 5.
    const Case cases[] = {{725, 5},   {360, 360}, {720, 360}, {361.5f, 1.5f},
                          {-30, 330}, {-720, 0},  {0, 0},     {200, 200}};
    Bait b;
    for (const Case& c : cases) {
        b.hsva.hue = c.hue;
        b.refreshColour();
        EXPECT_FLOAT_EQ(b.hsva.hue, c.wrapped) << c.hue;
        EXPECT_EQ(b.rgba, hsvToRgb(b.hsva)) << c.hue;
    }
    // A hue far out of range wraps at once.
    b.hsva.hue = 1e30f;
    // Neighbouring floats near 1e30 lie much further apart than 360, so taking off 360 at a time
    // would never change the value.
    b.refreshColour();
    EXPECT_GE(b.hsva.hue, 0);
    EXPECT_LE(b.hsva.hue, 360);
}

TEST_F(BaitTest, FlipsAndTheBoundsRule) {
    struct Case {
        const char* what;
        bool turnDue;
        std::vector<DrawRange> draws;  // one per axis, when a turn is due
        Vec3 position;
        Vec3 before;
        Vec3 after;
    };
    // A flip gives the axis the full accel with the opposite sign, so -3 becomes 10, and 0 counts
    // as not negative and becomes -10. The bounds rule comes after the flips: past +x, the -10
    // flips to 10 and is then forced back to -10. A position exactly on a bound is still inside.
    const Case cases[] = {
        {"all flip, 0 to -accel", true, {flip, flip, flip}, {}, {-10, 0, 10}, {10, -10, -10}},
        {"none flips", true, {keep, keep, keep}, {}, {-10, 0, 10}, {-10, 0, 10}},
        {"y only", true, {keep, flip, keep}, {}, {-10, -3, 10}, {-10, 10, 10}},
        {"past +x wins", true, {flip, flip, flip}, {101, 0, 0}, {-10, 1, 1}, {-10, -10, -10}},
        {"past -b", true, {keep, keep, keep}, {-101, -81, -51}, {-10, -10, -10}, {10, 10, 10}},
        {"on the bounds", true, {keep, keep, keep}, {100, -80, 50}, {10, -10, 10}, {10, -10, 10}},
        {"no turn due", false, {}, {0, 90, 0}, {-10, 10, 0}, {-10, -10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bait b;
        makeCalm(b);
        if (!c.turnDue)
            b.nextTurnTime = 6;
        b.position = c.position;
        b.acceleration = c.before;
        const unsigned seed = makeNextDraws(c.draws);
        // Three draws for the axes, one for the next turn time, and one that must still be waiting
        // afterwards.
        const std::vector<double> u = peekDraws(seed, 5);
        b.steer();
        EXPECT_EQ(b.acceleration, c.after);
        if (c.turnDue) {
            EXPECT_EQ(b.nextTurnTime, 5 + 0.5 + (2 - 0.5) * u[3]);
            EXPECT_EQ(randomUnit(), u[4]);
        } else {
            EXPECT_EQ(b.nextTurnTime, 6);
            EXPECT_EQ(randomUnit(), u[0]);  // nothing drawn
        }
    }
}

TEST_F(BaitTest, ALoopTargetSuspendsFlipsAndTheBoundsRule) {
    Bait b;
    makeCalm(b);
    b.position = {150, 0, 0};  // outside the bounds, and a flip is due
    // The way to the target is (3, 4, 0), of length 5, so an accel of 10 gives (6, 8, 0).
    b.loopTarget = Vec3{153, 4, 0};
    const double next = peekDraws(11, 1)[0];
    b.steer();
    EXPECT_DOUBLE_EQ(b.acceleration.x, 6);
    EXPECT_DOUBLE_EQ(b.acceleration.y, 8);
    EXPECT_EQ(b.acceleration.z, 0);
    // The flip is neither taken nor put off; it is still due once the target is gone.
    EXPECT_EQ(b.nextTurnTime, 5);
    EXPECT_EQ(randomUnit(), next);

    // Sitting on the target: no direction, so no acceleration, and nothing turns NaN.
    b.position = *b.loopTarget;
    b.velocity = {1, 2, 3};
    b.update(0.1);
    EXPECT_EQ(b.acceleration, Vec3{});
    EXPECT_EQ(b.velocity, (Vec3{1, 2, 3}));
    EXPECT_TRUE(allFinite(b.position));
}

TEST_F(BaitTest, UpdateMovesByTheClampedVelocity) {
    struct Case {
        double speed;
        Vec3 velocity;
        Vec3 acceleration;
        Vec3 after;
    };
    // The first row runs over on two axes: 4 + 20 * 0.1 = 6 is cut to 5, and -6 to -5, while z
    // keeps its 1.
    const Case cases[] = {
        {5, {4, -4, 1}, {20, -20, 0}, {5, -5, 1}},  // clamped per axis
        {5, {1, 1, 1}, {10, 0, -10}, {2, 1, 0}},
        {0, {4, -4, 1}, {10, 10, 10}, {0, 0, 0}},  // a breather stops the Bait on the spot
    };
    for (const Case& c : cases) {
        Bait b;
        makeCalm(b);
        // Keeps the flip away, which would otherwise change the acceleration the row gives.
        b.nextTurnTime = 100;
        b.speed = c.speed;
        b.velocity = c.velocity;
        b.acceleration = c.acceleration;
        b.position = {1, 2, 3};
        b.hsva.hue = 359.5f;
        b.hueRate = 15;
        b.update(0.1);
        EXPECT_EQ(b.clock, 5.1);
        EXPECT_FLOAT_EQ(b.hsva.hue, static_cast<float>(359.5f + 0.1 * 15) - 360);
        EXPECT_EQ(b.rgba, hsvToRgb(b.hsva));
        EXPECT_NEAR(b.velocity.x, c.after.x, 1e-12);
        EXPECT_NEAR(b.velocity.y, c.after.y, 1e-12);
        EXPECT_NEAR(b.velocity.z, c.after.z, 1e-12);
        // The step uses the new velocity, already clamped, and not the one from before the update.
        EXPECT_EQ(b.position, (Vec3{1, 2, 3} + b.velocity * 0.1));
        // orient() on a second Bait gives the angle and axis that belong to the new velocity.
        Bait turned;
        turned.orient(b.velocity);
        EXPECT_EQ(b.angle, turned.angle);
        EXPECT_EQ(b.axis, turned.axis);
    }
}

TEST_F(BaitTest, AModeDueInTheSameUpdateStartsBeforeADueEnd) {
    Bait b;
    makeCalm(b);
    b.nextMode = BaitModeGlow;
    b.nextModeTime = 5.05;
    // Stands for the end of an earlier glow, due in the same update as the new one.
    b.modeEvents.schedule(BaitModeGlow, 5.05);
    b.update(0.1);
    // The new glow is switched on first, then the old end switches it off again.
    EXPECT_FALSE(b.glowTails);
    // The old end is used up and the new glow's own end is left, at least 10 after the clock of
    // 5.1.
    ASSERT_EQ(b.modeEvents.entries().size(), 1u);
    EXPECT_EQ(b.modeEvents.entries()[0].event, BaitModeGlow);
    EXPECT_GE(b.modeEvents.entries()[0].dueTime, 5.1 + 10);
    EXPECT_GE(b.nextModeTime, 5.1 + 10);
}

TEST_F(BaitTest, DrawnOnlyWhenDrawBaitIsSet) {
    OffscreenFrame gl(64, 64);
    Bait b;
    b.position = {10, 20, 30};
    b.rgba = {0.25f, 0.5f, 0.75f, 1};
    auto modelview = [] {
        std::array<GLdouble, 16> m;
        glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
        return m;
    };
    auto colour = [] {
        std::array<GLfloat, 4> c;
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    };

    world.settings.draw_bait = false;
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    std::array<GLdouble, 16> during{};
    EXPECT_TRUE(captureObjectFeedback([&] {
                    b.draw();
                    // Read straight after draw() and inside the capture, so it shows the matrix
                    // that draw() itself leaves behind.
                    during = modelview();
                }).empty());
    EXPECT_EQ(colour(), (std::array<GLfloat, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    const std::array<GLdouble, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(during, identity);

    world.settings.draw_bait = true;
    const auto polygons = captureObjectFeedback([&] {
        b.draw();
        during = modelview();
    });
    EXPECT_EQ(during, identity);  // the glyph's transform is undone
    ASSERT_EQ(polygons.size(), 6u);
    for (const FeedbackPolygon& p : polygons) {
        for (const FeedbackVertex& v : p) {
            EXPECT_FLOAT_EQ(v.blue, 0.75f);
            EXPECT_NEAR(v.x, 10, 3 * 1.5 + 1e-3);
        }
    }
    // Unlike the matrix, the current colour is not put back after drawing.
    EXPECT_EQ(colour(), (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1}));
}

}  // namespace
