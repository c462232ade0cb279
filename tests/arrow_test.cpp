#include "creatures/arrow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/feedback.h"
#include "tools/offscreen_frame.h"
#include "world/world.h"

namespace {

class TestArrow : public Arrow {
public:
    void update(double) override {}
};

TEST(Orient, Cases) {
    struct Case {
        Vec3 direction;
        double angle;
        Vec3 axis;
    };
    const Case cases[] = {
        {{0, 0, 0}, 90, {0, 0, 0}},    {{0, 0, 1}, 0, {0, 0, 0}},   {{0, 0, -5}, 180, {0, 0, 0}},
        {{0, 2, 0}, 90, {-1, 0, 0}},   {{3, 0, 0}, 90, {0, 1, 0}},  {{0, 0.001, 0}, 90, {-1, 0, 0}},
        {{1, 0, 1}, 45, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        TestArrow a;
        a.orient(c.direction);
        EXPECT_NEAR(a.angle, c.angle, 1e-12);
        EXPECT_NEAR(a.axis.x, c.axis.x, 1e-15);
        EXPECT_NEAR(a.axis.y, c.axis.y, 1e-15);
        EXPECT_EQ(a.axis.z, c.axis.z);
    }
}

struct Point {
    double x, y, z;
};

bool near(const FeedbackVertex& v, const Point& p) {
    return std::abs(v.x - p.x) < 2e-3 && std::abs(v.y - p.y) < 2e-3 && std::abs(v.z - p.z) < 2e-3;
}

TEST(ArrowGlyph, TwoFansOfThreeTrianglesAtTheirPlaces) {
    OffscreenFrame gl(64, 64);
    world.reset();
    world.settings.fsize = 2;
    TestArrow a;
    a.position = {10, 20, 30};
    a.orient({4, 0, 0});  // local +z turns onto +x
    a.rgba = {0.25f, 0.5f, 0.75f, 1};
    const auto polygons = captureObjectFeedback([&] {
        glPushMatrix();
        a.draw();
        glPopMatrix();
    });
    ASSERT_EQ(polygons.size(), 6u);
    // Local (x, y, z) maps to scene (position.x + z, position.y + y, position.z - x).
    const Point tip{16, 20, 30}, tail{6, 20, 30};
    const Point rim[4] = {{10, 20, 28}, {10, 18, 30}, {10, 20, 32}, {10, 22, 30}};
    for (int fan = 0; fan < 2; ++fan) {
        const Point apex = fan == 0 ? tip : tail;
        for (int t = 0; t < 3; ++t) {
            const FeedbackPolygon& tri = polygons[fan * 3 + t];
            ASSERT_EQ(tri.size(), 3u);
            // Triangle t of the fan joins the apex with rim vertices t and t + 1.
            for (const Point& p : {apex, rim[t], rim[t + 1]}) {
                EXPECT_TRUE(std::any_of(tri.begin(), tri.end(),
                                        [&](const FeedbackVertex& v) { return near(v, p); }))
                    << "fan " << fan << " triangle " << t << " lacks (" << p.x << ", " << p.y
                    << ", " << p.z << ")";
            }
            for (const FeedbackVertex& v : tri) {
                EXPECT_FLOAT_EQ(v.red, 0.25f);
                EXPECT_FLOAT_EQ(v.green, 0.5f);
                EXPECT_FLOAT_EQ(v.blue, 0.75f);
            }
        }
    }
}

TEST(ArrowGlyph, SizeIsReadAtEveryDraw) {
    OffscreenFrame gl(64, 64);
    world.reset();
    TestArrow a;
    auto tipZ = [&] {
        double best = -1e9;
        for (const auto& p : captureObjectFeedback([&] { a.draw(); }))
            for (const auto& v : p) best = std::max(best, v.z);
        return best;
    };
    EXPECT_NEAR(tipZ(), 4.5, 2e-3);  // default fsize 1.5: tip at 3 x 1.5
    world.settings.fsize = 3;
    EXPECT_NEAR(tipZ(), 9, 2e-3);
}

}  // namespace
