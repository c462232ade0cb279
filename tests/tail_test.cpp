#include "creatures/tail.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail_batch.h"
#include "support/feedback.h"
#include "support/quad_strips.h"
#include "support/world_fixture.h"
#include "tools/offscreen_frame.h"
#include "world/world.h"

namespace {

constexpr Rgba red{1, 0, 0, 1};
constexpr Rgba teal{0, 0.5f, 0.75f, 1};

class TailTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.baits.push_back(std::make_unique<Bait>());
        leader = world.baits.back().get();
        owner = std::make_unique<Glowmite>(leader, Vec3{}, 0);
    }
    void TearDown() override {
        owner.reset();
        WorldTest::TearDown();
    }

    // Adds one sample to the owner's Tail as if the owner stood at `position`.
    void grow(const Vec3& position, double dt = 0.1) {
        owner->position = position;
        owner->tail->update(dt);
    }

    std::vector<QuadStrip> strips(Tail& tail) {
        return quadStrips(captureObjectFeedback([&] { tail.draw(); }));
    }

    OffscreenFrame gl{64, 64};
    Bait* leader = nullptr;
    std::unique_ptr<Glowmite> owner;
};

std::unique_ptr<Tail> fadingTail(std::initializer_list<TailPoint> points) {
    auto tail = std::make_unique<Tail>(nullptr);
    tail->points.assign(points);
    return tail;
}

// One strip between the samples a (newer) and b: transparent left edge, opaque centre line,
// transparent right edge; ha and hb are the half-widths, eL and eR the wind's extra on the
// left and right edges.
void expectStrip(const QuadStrip& s, const TailPoint& a, const TailPoint& b, double ha, double hb,
                 double eL, double eR, float alpha) {
    struct Expected {
        const TailPoint& p;
        double dx;
        float alpha;
    };
    const float centre = std::clamp(alpha, 0.0f, 1.0f);  // OpenGL clamps colours
    const Expected expected[6] = {{a, -ha + eL, 0}, {b, -hb + eL, 0}, {a, 0, centre},
                                  {b, 0, centre},   {a, ha + eR, 0},  {b, hb + eR, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(::testing::Message() << "vertex " << i + 1);
        const Expected& e = expected[i];
        EXPECT_NEAR(s[i].x, e.p.position.x + e.dx, 1e-3);
        EXPECT_NEAR(s[i].y, e.p.position.y, 1e-3);
        EXPECT_NEAR(s[i].z, e.p.position.z, 1e-3);
        EXPECT_EQ(s[i].red, e.p.rgba.red);
        EXPECT_EQ(s[i].green, e.p.rgba.green);
        EXPECT_EQ(s[i].blue, e.p.rgba.blue);
        EXPECT_FLOAT_EQ(s[i].alpha, e.alpha);
    }
}

TEST_F(TailTest, DrawsFromTheSecondSampleOn) {
    Tail& tail = *owner->tail;
    EXPECT_TRUE(strips(tail).empty());
    owner->rgba = teal;
    leader->glowTails = true;
    grow({1, 2, 3});
    ASSERT_EQ(tail.points.size(), 1u);
    const TailPoint& first = tail.points.front();
    EXPECT_EQ(first.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(first.rgba, teal);
    EXPECT_EQ(first.age, 0);
    EXPECT_TRUE(first.glow);
    EXPECT_TRUE(strips(tail).empty());
    leader->glowTails = false;
    grow({4, 5, 6});
    EXPECT_EQ(tail.points.size(), 2u);
    EXPECT_FALSE(tail.points.front().glow);
    EXPECT_EQ(strips(tail).size(), 1u);
}

TEST_F(TailTest, HoldsAboutTailLengthOverDtPlusOneSamples) {
    struct Case {
        double tailLength, dt;
        std::size_t samples;
    };
    const Case cases[] = {
        {2.25, 0.0625, 37}, {1, 0.125, 9},
        {2.25, 0.1, 24},  // ages 0 to 2.3: the 2.2 one was still younger than 2.25
        {0, 0.1, 1},        {-1, 0.1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tailLength << " / " << c.dt);
        world.settings.tail_length = c.tailLength;
        owner->tail->points.clear();
        std::size_t most = 0;
        for (int i = 0; i < 200; ++i) {
            ASSERT_FALSE(owner->tail->update(c.dt));  // an owned Tail is never finished
            most = std::max(most, owner->tail->points.size());
        }
        EXPECT_EQ(owner->tail->points.size(), c.samples);
        EXPECT_EQ(most, c.samples);
        // Ages rise from the front; the oldest can be up to dt past the tail length.
        const auto& points = owner->tail->points;
        EXPECT_EQ(points.front().age, 0);
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                                   [](auto& a, auto& b) { return a.age < b.age; }));
        if (c.tailLength > 0) {
            EXPECT_LT(points.back().age, c.tailLength + c.dt);
        }
    }
    // The defaults, 2.25 s at 20 frames per second.
    world.settings.tail_length = 2.25;
    owner->tail->points.clear();
    for (int i = 0; i < 200; ++i)
        owner->tail->update(0.05);
    EXPECT_NEAR(static_cast<double>(owner->tail->points.size()), 46, 1);
}

TEST_F(TailTest, ExpiryUsesTheAgesBeforeThisCall) {
    world.settings.tail_length = 2.25;
    const auto tail = fadingTail({{{0, 0, 0}, red, 0.5, false}, {{10, 0, 0}, teal, 2.0, false}});
    EXPECT_FALSE(tail->update(0.3));
    ASSERT_EQ(tail->points.size(), 2u);
    EXPECT_DOUBLE_EQ(tail->points[0].age, 0.8);
    EXPECT_DOUBLE_EQ(tail->points[1].age, 2.3);
    EXPECT_EQ(strips(*tail).size(), 1u);  // still drawn
    EXPECT_FALSE(tail->update(0.3));
    ASSERT_EQ(tail->points.size(), 1u);
    EXPECT_DOUBLE_EQ(tail->points[0].age, 1.1);
    EXPECT_TRUE(strips(*tail).empty());
}

TEST_F(TailTest, SamplesDriftByWindTimesTSquaredPerCall) {
    world.settings.tail_length = 2;
    world.wind = {1, -2, 0.5};
    struct Case {
        double age, dt;
        double t;  // the new age over the tail length
    };
    // The drift depends on the new age only, not on dt.
    const Case cases[] = {{0.5, 0.5, 0.5}, {0.75, 0.25, 0.5}, {0, 0.1, 0.05}, {1.5, 0.1, 0.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        const auto tail = fadingTail({{{3, 4, 5}, red, c.age, false}});
        tail->update(c.dt);
        const double t2 = c.t * c.t;
        EXPECT_DOUBLE_EQ(tail->points[0].position.x, 3 + 1 * t2);
        EXPECT_DOUBLE_EQ(tail->points[0].position.y, 4 - 2 * t2);
        EXPECT_DOUBLE_EQ(tail->points[0].position.z, 5 + 0.5 * t2);
    }
    // The sample taken in a call is neither aged nor moved in it; the older ones drift.
    grow({7, 8, 9}, 0.5);
    grow({7, 8, 9}, 0.5);
    EXPECT_EQ(owner->tail->points[0].position, (Vec3{7, 8, 9}));
    EXPECT_EQ(owner->tail->points[1].position, (Vec3{7.0625, 7.875, 9.03125}));
    // With no wind nothing moves.
    world.wind = {};
    grow({7, 8, 9}, 0.5);
    EXPECT_EQ(owner->tail->points[2].position, (Vec3{7.0625, 7.875, 9.03125}));
}

TEST_F(TailTest, FadesAfterItsGlowmiteIsGoneAndThenFinishes) {
    for (int i = 0; i < 30; ++i)
        grow({static_cast<double>(i), 0, 0}, 0.1);
    Tail* tail = owner->tail.get();
    owner.reset();
    ASSERT_EQ(world.fadingTails.size(), 1u);
    ASSERT_EQ(tail->owner, nullptr);
    // 24 samples aged 0 to 2.3: the oldest goes at the first update, one more at each of the
    // next ones, and the newest (2.3 old by then) at the 24th, which reports the Tail finished.
    std::size_t before = tail->points.size();
    EXPECT_EQ(before, 24u);
    int updates = 0;
    while (!tail->update(0.1)) {
        ++updates;
        EXPECT_LE(tail->points.size(), before);  // no new samples
        before = tail->points.size();
        ASSERT_LT(updates, 100);
    }
    EXPECT_EQ(updates, 23);
    EXPECT_TRUE(tail->points.empty());

    // An empty fading Tail is finished at once, and so is any with a tail length of 0.
    EXPECT_TRUE(fadingTail({})->update(0.1));
    world.settings.tail_length = 0;
    EXPECT_TRUE(fadingTail({{{}, red, 0, false}, {{}, red, 0.1, false}})->update(0.1));
}

TEST_F(TailTest, StripsNewestFirstWithTheirColoursAndWidths) {
    world.settings.tail_length = 2;
    world.settings.tail_width = 2.5;
    const TailPoint a{{0, 0, 0}, red, 0, false};
    const TailPoint b{{5, 10, -3}, teal, 0.4, false};
    const TailPoint c{{-4, 20, 6}, red, 0.8, false};
    const auto tail = fadingTail({a, b, c});
    const auto s = strips(*tail);
    ASSERT_EQ(s.size(), 2u);
    expectStrip(s[0], a, b, 2.5, 2.5, 0, 0, 0.6f);
    expectStrip(s[1], b, c, 2.5, 2.5, 0, 0, 0.6f);  // t = 0.2: still capped at tail_opaq
}

// Tails of different lengths drawn one after the other, as in a frame: each draws its own
// segments only, and none leaves vertex or colour arrays switched on for what comes next.
TEST_F(TailTest, EachTailOfAFrameDrawsOnlyItsOwnSegments) {
    world.settings.tail_length = 2;
    world.settings.tail_width = 1;
    const TailPoint a{{0, 0, 0}, red, 0, false};
    const TailPoint b{{0, 10, 0}, teal, 0.2, false};
    const TailPoint c{{0, 20, 0}, red, 0.4, false};
    const TailPoint d{{0, 30, 0}, teal, 0.6, false};
    const auto longer = fadingTail({a, b, c, d});
    const TailPoint e{{50, 0, 0}, teal, 0, false};
    const TailPoint f{{50, -10, 0}, red, 0.2, false};
    const auto shorter = fadingTail({e, f});
    const auto s = quadStrips(captureObjectFeedback([&] {
        longer->draw();
        shorter->draw();
        longer->draw();
    }));
    ASSERT_EQ(s.size(), 7u);
    expectStrip(s[3], e, f, 1, 1, 0, 0, 0.6f);
    expectStrip(s[6], c, d, 1, 1, 0, 0, 0.6f);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
}

TEST_F(TailTest, TheWindSmearsTheDownwindEdge) {
    world.settings.tail_length = 2;
    world.settings.fsize = 1.5;
    const TailPoint a{{0, 0, 0}, red, 1, false};  // t = 0.5
    const TailPoint b{{3, 10, 0}, teal, 1.1, false};
    const struct {
        double windX;
        double eL, eR;
    } cases[] = {
        {2, 0, 2 * 1.5 * 2 * 0.25},    // toward +x: the right edge goes out
        {-2, -2 * 1.5 * 2 * 0.25, 0},  // toward -x: the left edge goes out
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windX);
        world.wind = {c.windX, 7, -7};  // only x shapes the ribbon
        const auto s = strips(*fadingTail({a, b}));
        ASSERT_EQ(s.size(), 1u);
        expectStrip(s[0], a, b, 2.5, 2.5, c.eL, c.eR, 0.4f);
    }
}

TEST_F(TailTest, AGlowingStretchStaysWideAsItTravelsDownTheRibbon) {
    world.settings.tail_width = 2;
    world.settings.glow_factor = 3;
    owner->rgba = red;
    grow({0, 0, 0});
    leader->glowTails = true;
    grow({0, 1, 0});
    leader->glowTails = false;
    for (int i = 2; i < 6; ++i) {
        grow({0, static_cast<double>(i), 0});
        // The glowing sample is now the (i - 1)-th from the front.
        const std::size_t wide = i - 1;
        const auto s = strips(*owner->tail);
        ASSERT_EQ(s.size(), owner->tail->points.size() - 1);
        for (std::size_t k = 0; k < s.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "after " << i << " strip " << k);
            const double ha = k == wide ? 6 : 2;
            const double hb = k + 1 == wide ? 6 : 2;
            EXPECT_NEAR(s[k][4].x - s[k][2].x, ha, 1e-3);
            EXPECT_NEAR(s[k][5].x - s[k][3].x, hb, 1e-3);
            EXPECT_NEAR(s[k][2].x - s[k][0].x, ha, 1e-3);
            EXPECT_NEAR(s[k][3].x - s[k][1].x, hb, 1e-3);
        }
    }
}

TEST_F(TailTest, CentreAlphaIsCappedByOpacityAndFadesOutAtNineTenths) {
    world.settings.tail_length = 1;
    const struct {
        double opacity, t;
        float alpha;
    } cases[] = {
        {0.6, 0, 0.6f},   {0.6, 0.3, 0.6f}, {0.6, 0.5, 0.4f}, {0.6, 0.85, 0.05f},
        {0.6, 0.9, 0.0f}, {0.6, 1.0, 0.0f}, {0.95, 0, 0.9f},  {0.95, 0.1, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.opacity << " at " << c.t);
        world.settings.tail_opaq = c.opacity;
        const TailPoint a{{0, 0, 0}, teal, c.t, false};
        const TailPoint b{{0, 10, 0}, teal, c.t + 0.05, false};
        const auto s = strips(*fadingTail({a, b}));
        if (c.alpha == 0) {
            EXPECT_TRUE(s.empty());  // transparent all over: it would add nothing
            continue;
        }
        ASSERT_EQ(s.size(), 1u);
        expectStrip(s[0], a, b, 2.5, 2.5, 0, 0, c.alpha);
    }
}

// Only the transparent segments are left out: those on either side are drawn as ever.
TEST_F(TailTest, LeavesOutOnlyTheTransparentSegments) {
    world.settings.tail_length = 1;
    const TailPoint a{{0, 0, 0}, teal, 0.8, false};
    const TailPoint b{{0, 10, 0}, red, 0.95, false};  // t past 0.9: transparent
    const TailPoint c{{0, 20, 0}, teal, 0.5, false};  // ages need not rise for drawing
    const TailPoint d{{0, 30, 0}, red, 0.6, false};
    const auto s = strips(*fadingTail({a, b, c, d}));
    ASSERT_EQ(s.size(), 2u);
    expectStrip(s[0], a, b, 2.5, 2.5, 0, 0, 0.1f);
    expectStrip(s[1], c, d, 2.5, 2.5, 0, 0, 0.4f);
    world.settings.tail_opaq = 0;
    EXPECT_TRUE(strips(*fadingTail({a, c, d})).empty());
}

// More segments than one call can count in 16 bits: every Tail is still drawn whole.
TEST_F(TailTest, ABatchDrawsTailsPastWhatOneCallHolds) {
    world.settings.tail_length = 1e6;
    std::vector<std::unique_ptr<Tail>> tails;
    for (int k = 0; k < 12; ++k) {
        auto& tail = tails.emplace_back(std::make_unique<Tail>(nullptr));
        for (int i = 0; i < 1000; ++i)
            tail->points.push_back({{static_cast<double>(k), static_cast<double>(i), 0},
                                    red,
                                    static_cast<double>(i),
                                    false});
    }
    const auto s = quadStrips(captureObjectFeedback([&] {
        const TailBatch batch;
        for (auto& tail : tails)
            tail->draw();
    }));
    ASSERT_EQ(s.size(), 12u * 999);
    for (std::size_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        expectStrip(s[k * 999], tails[k]->points[0], tails[k]->points[1], 2.5, 2.5, 0, 0, 0.6f);
        expectStrip(s[k * 999 + 998], tails[k]->points[998], tails[k]->points[999], 2.5, 2.5, 0, 0,
                    0.6f);
    }
}

TEST_F(TailTest, TheOwnersAlphaHasNoEffect) {
    std::vector<QuadStrip> drawn[2];
    for (int i = 0; i < 2; ++i) {
        owner->tail->points.clear();
        owner->rgba = {0.25f, 0.5f, 1, i == 0 ? 0.1f : 1.0f};
        grow({0, 0, 0});
        grow({0, 10, 0});
        drawn[i] = strips(*owner->tail);
        ASSERT_EQ(drawn[i].size(), 1u);
    }
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(drawn[0][0][v].alpha, drawn[1][0][v].alpha) << v;
        EXPECT_EQ(drawn[0][0][v].blue, 1) << v;
    }
    EXPECT_FLOAT_EQ(drawn[0][0][2].alpha, 0.6f);
}

}  // namespace
