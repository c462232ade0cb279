#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "support/feedback.h"
#include "support/scene.h"
#include "tools/offscreen_frame.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

constexpr int MajorModeKill = 2, MajorModeCreate = 3, MajorModeWind = 4, MajorModeMatrix = 5;

// A default scene in which no event and no wind shift comes due unless a test says so.
void quietScene(unsigned seed) {
    world.reset();
    populateScene(seed);
    world.nextMajorTime = 1e9;
    world.nextWindShift = 1e9;
}

TEST(SetupView, BoundsProjectionAndFixedState) {
    struct Case {
        int width, height;
        Vec3 bounds;
    };
    const Case cases[] = {
        {800, 600, {800 * 80.0 / 600, 80, 50}},
        {600, 800, {80, 800 * 80.0 / 600, 50}},
        {500, 500, {80, 80, 50}},
        {152, 112, {152 * 80.0 / 112, 80, 50}},
        {0, 600, {80, 600 * 80.0, 50}},  // a missing side counts as one pixel
        {800, 0, {800 * 80.0, 80, 50}},
        {0, 0, {80, 80, 50}},
    };
    OffscreenFrame gl(32, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        world.reset();
        world.setupView(c.width, c.height);
        EXPECT_EQ(sceneBounds, c.bounds);
        EXPECT_EQ(world.cameraPosition, (Vec3{0, 0, 150}));

        // gluPerspective(80, aspect, 5, 2000), column by column.
        const double aspect = std::max(c.width, 1) / static_cast<double>(std::max(c.height, 1));
        const double f = 1 / std::tan(40 * std::numbers::pi / 180);
        const double expected[16] = {
            f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, -2005.0 / 1995, -1, 0, 0, -2 * 2000.0 * 5 / 1995,
            0};
        double projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection[i], expected[i], 1e-6 * (1 + std::abs(expected[i]))) << i;

        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        EXPECT_EQ(destination, GL_ONE);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0, 0, 0, 1}));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    }
}

TEST(Camera, TurnsTheSceneAboutItsCentreThenStepsBack150) {
    struct Case {
        const char* name;
        double angle;
        Vec3 axis;
        std::function<Vec3(const Vec3&)> turn;
    };
    const Case cases[] = {
        {"before any matrix mode", 0, {0, 0, 0}, [](const Vec3& v) { return v; }},
        {"after a whole turn", 360, {0, 0, 0}, [](const Vec3& v) { return v; }},
        {"a quarter about y, axis not unit",
         90,
         {0, 2, 0},
         [](const Vec3& v) {
             return Vec3{v.z, v.y, -v.x};
         }},
        {"a half about x",
         180,
         {1, 0, 0},
         [](const Vec3& v) {
             return Vec3{v.x, -v.y, -v.z};
         }},
    };
    OffscreenFrame gl(80, 60);
    world.reset();
    world.settings.draw_bait = true;
    world.setupView(80, 60);
    seedRandom(4);
    world.populate();
    const auto scene = captureObjectFeedback([] { world.draw(); });
    ASSERT_EQ(scene.size(), 6 * (3 + 137u));  // two fans of three triangles per creature
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.cameraAngle = c.angle;
        world.cameraAxis = c.axis;
        // The camera replaces the model-view matrix, so what comes back is in eye coordinates.
        const auto seen = captureObjectFeedback([] {
            world.applyCamera();
            world.draw();
        });
        ASSERT_EQ(seen.size(), scene.size());
        for (std::size_t p = 0; p < scene.size(); ++p) {
            ASSERT_EQ(seen[p].size(), scene[p].size());
            for (std::size_t i = 0; i < scene[p].size(); ++i) {
                const FeedbackVertex& v = scene[p][i];
                const Vec3 expected = c.turn({v.x, v.y, v.z}) + Vec3{0, 0, -150};
                ASSERT_NEAR(seen[p][i].x, expected.x, 2e-3);
                ASSERT_NEAR(seen[p][i].y, expected.y, 2e-3);
                ASSERT_NEAR(seen[p][i].z, expected.z, 2e-3);
            }
        }
    }
}

TEST(Step, RunsFastForwardSubStepsOfTheCappedFrameTime) {
    struct Case {
        double dt;
        std::int32_t fastForward;
        int subSteps;
        double subStep;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.25, 1, 1, 0.1},       // a stalled frame is capped
        {0.1, 1, 1, 0.1},        //
        {0.05, 3, 3, 0.05},      // three times the speed
        {0.25, 2, 2, 0.1},       // each sub-step capped on its own
        {-0.5, 1, 1, 0},         // a clock set back does not run the scene backwards
        {nan, 1, 1, 0},          //
        {0.05, -1, 1000, 0.05},  // 0xffffffff sub-steps: the ceiling
        {0.05, 2000000000, 1000, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dt << " x " << c.fastForward);
        quietScene(2);
        // Baits alone, so that the frame budget leaves the sub-step ceiling to be met.
        world.glowmites.clear();
        world.fadingTails.clear();
        world.settings.fast_forward = c.fastForward;
        const double clockBefore = world.baits[0]->clock;
        world.step(c.dt);
        double now = 0;
        for (int i = 0; i < c.subSteps; ++i)
            now += c.subStep;
        EXPECT_EQ(world.now, now);
        EXPECT_NEAR(world.baits[0]->clock - clockBefore, now, 1e-9);
    }
}

TEST(Step, AFrameRunsTheSubStepsThatFitItsUpdateBudget) {
    // Once the Tails are full every sub-step updates as much as the last one did, so a frame
    // asking for the most sub-steps runs as many as the budget holds, not the ceiling.
    quietScene(2);
    for (int i = 0; i < 100; ++i)
        world.step(0.05);
    const std::uint64_t perSubStep = world.subStepUpdates;
    ASSERT_GT(perSubStep, 137u * 45);
    world.settings.fast_forward = -1;
    const double before = world.now;
    world.step(0.05);
    const auto subSteps = static_cast<std::uint64_t>(std::lround((world.now - before) / 0.05));
    EXPECT_LT(subSteps, maxSubStepsPerFrame);
    EXPECT_NEAR(static_cast<double>(subSteps), static_cast<double>(maxUpdatesPerFrame / perSubStep),
                1);
    world.reset();
}

TEST(Step, FastForwardZeroFreezesTheScene) {
    quietScene(2);
    world.step(0.05);
    world.settings.fast_forward = 0;
    world.nextMajorTime = world.nextWindShift = 0;  // due, but never reached
    const SceneState before = sceneState();
    for (int i = 0; i < 20; ++i)
        world.step(0.05);
    EXPECT_TRUE(sceneState() == before);
    EXPECT_EQ(world.nextMajorTime, 0);
}

TEST(Step, EventComesBeforeTheWindShiftAndTheWind) {
    constexpr double dt = 0.0625;
    quietScene(6);
    world.now = 20;
    world.nextMajorMode = MajorModeWind;
    world.nextMajorTime = world.nextWindShift = 20 + dt;  // both due exactly now
    world.wind = {3, 3, -3};
    world.windDrift = {1, 1, -1};
    seedRandom(31);
    world.step(dt);

    seedRandom(31);
    randomUnit();  // the next event's choice, overridden by the wind's end
    EXPECT_EQ(world.nextMajorTime, 20 + dt + 10 + 10 * randomUnit());
    const Vec3 drift{1, 1, -1};
    for (double Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
        const double flipped = static_cast<int>(randomUnit() * 2) == 0 ? -1 : 1;
        EXPECT_EQ(world.windDrift.*axis, drift.*axis * flipped);
        // The tripled limit is already in force when the wind moves.
        EXPECT_EQ(world.wind.*axis, drift.*axis * 3 + world.windDrift.*axis * dt);
    }
    EXPECT_EQ(world.nextWindShift, 20 + dt + 9 + 9 * randomUnit());
}

TEST(Step, CreaturesMoveAfterTheEventInTheSameSubStep) {
    // Created Glowmites have taken their first sample; the Tails of killed ones have aged.
    for (const int key : {MajorModeCreate, MajorModeKill}) {
        SCOPED_TRACE(key == MajorModeCreate ? "create" : "kill");
        for (unsigned seed = 0;; ++seed) {
            ASSERT_LT(seed, 50u);
            quietScene(seed);
            for (int i = 0; i < 10; ++i)
                world.step(0.05);
            world.fadingTails.clear();
            const std::size_t before = world.glowmites.size();
            world.nextMajorMode = key;
            world.nextMajorTime = world.now;
            world.step(0.05);
            if (key == MajorModeCreate) {
                ASSERT_GT(world.glowmites.size(), before);
                for (std::size_t i = before; i < world.glowmites.size(); ++i)
                    EXPECT_EQ(world.glowmites[i]->tail->points.size(), 1u);
                break;
            }
            if (world.fadingTails.empty())
                continue;  // the victim led nobody
            for (const auto& tail : world.fadingTails) {
                ASSERT_EQ(tail->points.size(), 10u);
                EXPECT_EQ(tail->points.front().age, 0.05);
            }
            break;
        }
    }
}

TEST(Step, GlowmitesFollowTheirBaitsAsMovedAndTailsDriftInTheMovedWind) {
    // In one sub-step the wind moves first, then every Bait, then every Glowmite (which reads
    // its leader's colour of this sub-step), then the fading Tails (which drift in this
    // sub-step's wind).
    constexpr double dt = 0.0625;
    quietScene(9);
    for (int i = 0; i < 3; ++i)
        world.step(dt);
    world.settings.tail_length = 2;
    world.fadingTails.push_back(std::make_unique<Tail>(nullptr));
    world.fadingTails.back()->points.push_front({{0, 0, 0}, {}, 1, false});
    world.wind = {1, -1, 0.5};
    world.windDrift = {1, -1, -1};
    // Followers at rest take their leader's hue less 20 degrees, and a leader turns its hue by
    // 10 degrees in the sub-step: which hue a follower took tells when it read it.
    for (const auto& bait : world.baits) {
        bait->nextModeTime = 1e9;
        bait->followerSpeed = 0;
        bait->hueRate = 10 / dt;
    }
    world.step(dt);

    const Vec3 wind{1 + dt, -1 - dt, 0.5 - dt};
    EXPECT_EQ(world.wind, wind);
    const double t = (1 + dt) / 2;
    EXPECT_EQ(world.fadingTails.back()->points.front().position, wind * (t * t));
    ASSERT_FALSE(world.glowmites.empty());
    for (const auto& mite : world.glowmites)
        EXPECT_FLOAT_EQ(mite->hsva.hue, wrappedHue(mite->leader->hsva.hue - 20));
    world.reset();
}

// The glyphs go out first, Baits then Glowmites, and then every Tail in one batch, the
// Glowmites' own in their order and the fading ones last.
TEST(Draw, GlyphsInTheirOrderThenTheTailsInTheirs) {
    OffscreenFrame gl(64, 64);
    world.reset();
    useBoundsOf800x600();
    world.settings.draw_bait = true;
    world.settings.tail_length = 100;
    seedRandom(4);
    world.baits.push_back(std::make_unique<Bait>());
    world.baits[0]->position = {-300, 0, 0};
    for (const double x : {-100.0, 100.0}) {
        world.glowmites.push_back(std::make_unique<Glowmite>(world.baits[0].get(), Vec3{}, 0));
        Glowmite& mite = *world.glowmites.back();
        for (const double y : {0.0, 10.0}) {
            mite.position = {x, y, 0};
            mite.tail->update(0.05);
        }
    }
    world.fadingTails.push_back(std::make_unique<Tail>(nullptr));
    for (const double y : {0.0, 10.0})
        world.fadingTails.back()->points.push_front({{300, y, 0}, {1, 1, 1, 1}, 0, false});

    // Each polygon named by what drew it, told apart by where it lies.
    const auto polygons = captureObjectFeedback([] { world.draw(); });
    std::vector<int> order;
    for (const FeedbackPolygon& polygon : polygons) {
        double x = 0;
        for (const FeedbackVertex& v : polygon)
            x += v.x / static_cast<double>(polygon.size());
        const int drawer = static_cast<int>(std::lround((x + 300) / 200));  // 0..3
        if (order.empty() || order.back() != drawer)
            order.push_back(drawer);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 1, 2, 3}));
    world.reset();
}

// The order of drawing is: the Baits, each Glowmite's glyph then its Tail, the fading Tails.
// The World sends the Tails after all the glyphs, which the additive blend cannot show: the
// frame is the same pixel for pixel, in a busy scene where everything overlaps.
TEST(Draw, TheFrameIsTheOneDrawnInTheOrderOfTheRule) {
    OffscreenFrame gl(320, 180);
    world.reset();
    world.settings.draw_bait = true;
    world.setupView(gl.width(), gl.height());
    seedRandom(5);
    world.populate();
    for (int i = 0; i < 80; ++i)
        world.step(0.05);
    world.killGlowmites(30);
    ASSERT_FALSE(world.fadingTails.empty());
    const auto frame = [&](const std::function<void()>& draw) {
        glClear(GL_COLOR_BUFFER_BIT);
        world.applyCamera();
        draw();
        glFinish();
        return gl.rgba();
    };
    const auto batched = frame([] { world.draw(); });
    const auto inOrder = frame([] {
        for (auto& bait : world.baits)
            bait->draw();
        for (auto& mite : world.glowmites)
            mite->draw();  // outside the World's batch: its Tail goes out at once
        for (auto& tail : world.fadingTails)
            tail->draw();
    });
    EXPECT_TRUE(batched == inOrder);
    EXPECT_GT(std::count_if(batched.begin(), batched.end(), [](std::uint8_t c) { return c > 0; }),
              1000);
    world.reset();
}

TEST(Step, MatrixModePausesThenTurnsTheCameraWhileTheSceneStandsStill) {
    constexpr double dt = 0.0625;  // exact in binary, so the matrix clock is too
    quietScene(9);
    world.settings.minmites = 0;
    for (int i = 0; i < 20; ++i)
        world.step(dt);
    world.killGlowmites(20);  // some fading Tails too
    ASSERT_FALSE(world.fadingTails.empty());
    const double frozen = world.now;
    seedRandom(12);
    world.startMajorMode(MajorModeMatrix);
    const double end = world.nextMajorTime;
    const Vec3 axis = world.matrixAxis;
    const SceneState still = sceneState();

    int k = 1;
    for (; k < 100; ++k) {
        SCOPED_TRACE(k);
        world.step(dt);
        ASSERT_TRUE(sceneState() == still);
        if (world.matrixStart == -1)
            break;
        ASSERT_EQ(world.matrixStart, frozen + k * dt);
        if (k < 8) {  // the first half second
            ASSERT_EQ(world.cameraAngle, 0);
            ASSERT_EQ(world.cameraAxis, Vec3{});
            continue;
        }
        const double turned = 0.7 * dt * (k - 7) * 180 / std::numbers::pi;
        ASSERT_NEAR(world.cameraAngle, turned, 1e-9);
        const double l = length(world.cameraAxis);
        ASSERT_NEAR(world.cameraAxis.x / l, axis.x, 1e-9);
        ASSERT_NEAR(world.cameraAxis.y / l, axis.y, 1e-9);
        ASSERT_NEAR(world.cameraAxis.z / l, axis.z, 1e-9);
    }
    // It ends at the first sub-step that reaches its end time, without turning further.
    EXPECT_EQ(k, static_cast<int>(std::ceil((end - frozen) / dt)));
    EXPECT_NEAR(world.cameraAngle, 0.7 * dt * (k - 8) * 180 / std::numbers::pi, 1e-9);
    EXPECT_GE(world.nextMajorTime, frozen + 10);
    EXPECT_LT(world.nextMajorTime, frozen + 20);
    world.step(dt);
    EXPECT_EQ(world.now, frozen + dt);
}

TEST(Step, MatrixClockSubStepsAreCappedToo) {
    quietScene(9);
    world.now = 3;
    world.startMajorMode(MajorModeMatrix);
    world.step(0.25);
    EXPECT_EQ(world.matrixStart, 3.1);
    EXPECT_EQ(world.now, 3);
}

// The rotation part of the model-view matrix that `rotate` leaves, starting from the identity.
std::vector<double> rotationOf(const std::function<void()>& rotate) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rotate();
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

TEST(Step, MatrixTurnsComposeWithTheCurrentOrientationOnTheLeft) {
    // Turned a quarter about x by an earlier matrix mode, the camera now turns about y: the
    // scene turns about y first, then by the old orientation.
    OffscreenFrame gl(16, 16);
    quietScene(9);
    world.cameraAngle = 90;
    world.cameraAxis = {1, 0, 0};
    world.now = 2;
    world.matrixStart = 2.5;  // past the pause
    world.nextMajorTime = 10;
    world.matrixAxis = {0, 1, 0};
    for (int i = 0; i < 8; ++i)
        world.step(0.0625);
    const double turned = 0.7 * 0.5 * 180 / std::numbers::pi;
    const auto expected = rotationOf([&] {
        glRotated(90, 1, 0, 0);
        glRotated(turned, 0, 1, 0);
    });
    const auto actual = rotationOf([] {
        glRotated(world.cameraAngle, world.cameraAxis.x, world.cameraAxis.y, world.cameraAxis.z);
    });
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

TEST(Step, ATurnThatRoundsPastAWholeTurnStaysANumber) {
    // Here the turned quaternion's w comes out a hair below -1; acos alone would give NaN.
    quietScene(9);
    world.now = 2;
    world.matrixStart = 2.5;
    world.nextMajorTime = 10;
    world.cameraAngle = 359.99996069999997;
    world.cameraAxis = world.matrixAxis = {0.3, -0.8, 0.52};
    world.step(1e-6);
    EXPECT_NEAR(world.cameraAngle, 360, 1e-4);
}

// A fading Tail that keeps a log of its updates, draws and deletion.
class ProbeTail : public Tail {
  public:
    struct Log {
        int updates = 0, draws = 0;
        bool deleted = false;
    };
    ProbeTail(Log& log, double age) : Tail(nullptr), log_(log) {
        points.push_back({{0, 0, 0}, {1, 1, 1, 1}, age, false});
        points.push_back({{1, 0, 0}, {1, 1, 1, 1}, age, false});
    }
    ~ProbeTail() override { log_.deleted = true; }
    bool update(double dt) override {
        ++log_.updates;
        return Tail::update(dt);
    }
    void draw() override {
        ++log_.draws;
        Tail::draw();
    }

  private:
    Log& log_;
};

TEST(Step, AFinishedFadingTailIsDeletedInItsSubStepAndNotDrawn) {
    OffscreenFrame gl(32, 32);
    world.reset();
    world.nextMajorTime = world.nextWindShift = 1e9;
    ProbeTail::Log young, finished, alsoYoung;
    world.fadingTails.push_back(std::make_unique<ProbeTail>(young, 0));
    world.fadingTails.push_back(std::make_unique<ProbeTail>(finished, 2.25));  // all expire
    world.fadingTails.push_back(std::make_unique<ProbeTail>(alsoYoung, 0));
    Tail* first = world.fadingTails[0].get();
    Tail* last = world.fadingTails[2].get();

    world.step(0.05);
    EXPECT_TRUE(finished.deleted);
    EXPECT_EQ(finished.updates, 1);
    ASSERT_EQ(world.fadingTails.size(), 2u);
    EXPECT_EQ(world.fadingTails[0].get(), first);
    EXPECT_EQ(world.fadingTails[1].get(), last);
    EXPECT_EQ(young.updates, 1);
    EXPECT_EQ(alsoYoung.updates, 1);

    world.draw();
    glFinish();
    EXPECT_EQ(finished.draws, 0);
    EXPECT_EQ(young.draws, 1);
    EXPECT_EQ(alsoYoung.draws, 1);
    // The probes write to this test's logs when deleted, so they must go before the logs do.
    world.reset();
}

TEST(Wind, CrossesFromLimitToLimitInTwiceTheWindSpeed) {
    constexpr double dt = 0.0625;
    for (const double windSpeed : {3.0, 0.5}) {
        SCOPED_TRACE(windSpeed);
        quietScene(1);
        world.settings.wind_speed = windSpeed;
        world.wind = {windSpeed, windSpeed, -windSpeed};
        world.windDrift = {-1, 1, -1};  // x has just flipped; y and z point outward
        const int steps = static_cast<int>(2 * windSpeed / dt);
        for (int i = 1; i <= steps; ++i) {
            world.step(dt);
            ASSERT_EQ(world.wind.x, windSpeed - i * dt);
            ASSERT_EQ(world.wind.y, windSpeed);
            ASSERT_EQ(world.wind.z, -windSpeed);
        }
        EXPECT_EQ(world.wind.x, -windSpeed);
        world.step(dt);
        EXPECT_EQ(world.wind.x, -windSpeed);
    }
}

}  // namespace
