/*
 * Checks how an arrow turns towards a direction and where its triangles land when drawn, both
 * through OpenGL's matrix stack and through a GlyphBatch. The drawing tests create an
 * OffscreenFrame before they draw and read transformed vertices back by feedback capture instead
 * of comparing pixels. They share the global world, whose settings.fsize scales the glyph and
 * whose camera places it in the last test, so each of them begins with world.reset().
 */
#include "creatures/arrow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "creatures/glyph_batch.h"
#include "support/feedback.h"
#include "tools/offscreen_frame.h"
#include "world/world.h"

namespace {

// Gives update an empty body, so an arrow here changes only where a test sets it.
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
    // The first three rows have no sideways part and so no axis to derive; a zero direction still
    // gets 90 degrees. In the others the axis is +z crossed with the direction and normalised: {0,
    // 2, 0} gives {-1, 0, 0}. {1, 0, 1} lies halfway between +z and +x, hence 45.
    const Case cases[] = {
        {{0, 0, 0}, 90, {0, 0, 0}},  {{0, 0, 1}, 0, {0, 0, 0}},  {{0, 0, -5}, 180, {0, 0, 0}},
        {{0, 2, 0}, 90, {-1, 0, 0}}, {{3, 0, 0}, 90, {0, 1, 0}}, {{0, 0.001, 0}, 90, {-1, 0, 0}},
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
    // With fsize 2 the tip lies at local z 6 and the tail at -4, which puts them at x 16 and 6.
    // The rim has radius 2 in the local plane z = 0, so local (2, 0, 0) lands on (10, 20, 28).
    // Four rim points give three triangles per fan.
    const Point rim[4] = {{10, 20, 28}, {10, 18, 30}, {10, 20, 32}, {10, 22, 30}};
    for (int fan = 0; fan < 2; ++fan) {
        const Point apex = fan == 0 ? tip : tail;
        for (int t = 0; t < 3; ++t) {
            const FeedbackPolygon& tri = polygons[fan * 3 + t];
            ASSERT_EQ(tri.size(), 3u);
            // Triangle t of the fan joins the apex with rim vertices t and t + 1.
            for (const Point& p : {apex, rim[t], rim[t + 1]}) {
                // The vertices of a triangle may come in any order; only their presence counts.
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
        // If nothing is captured this value is returned unchanged, and the comparison with the
        // expected tip fails.
        double best = -1e9;
        for (const auto& p : captureObjectFeedback([&] { a.draw(); }))
            for (const auto& v : p)
                best = std::max(best, v.z);
        return best;
    };
    EXPECT_NEAR(tipZ(), 4.5, 2e-3);  // default fsize 1.5: tip at 3 x 1.5
    // The same arrow is drawn again, so a size remembered from its construction or first draw
    // would still give 4.5 here.
    world.settings.fsize = 3;
    EXPECT_NEAR(tipZ(), 9, 2e-3);
}

// A batch applies each glyph's matrices itself, with OpenGL's own arithmetic: every vertex must
// come out exactly where OpenGL's matrices put it, for turns about each coordinate axis (which
// OpenGL sets up differently), about a general axis, about no axis and by no angle, under a
// perspective camera that is itself turned.
TEST(ArrowGlyph, ABatchPutsEveryVertexExactlyWhereOpenGLsMatricesDo) {
    struct Case {
        double angle;
        Vec3 axis;
        Vec3 position;
    };
    // The last axis has a squared length of 0.94, so the rows also cover an axis that has to be
    // normalised, as OpenGL's rotation does by itself.
    const Case cases[] = {
        {0, {0, 1, 0}, {1, 2, 3}},
        {90, {0, 0, 0}, {-7.25, 3.1, 0.4}},
        {37.5, {0, 0, 1}, {10.1, -20.3, 5}},
        {37.5, {0, 0, -1}, {10.1, -20.3, 5}},
        {123.4, {0, 1, 0}, {-3, 4, -5.5}},
        {123.4, {0, -1, 0}, {-3, 4, -5.5}},
        {77.7, {1, 0, 0}, {60.2, 1e-3, 9}},
        {77.7, {-1, 0, 0}, {60.2, 1e-3, 9}},
        {180, {0.6, -0.8, 0}, {33, -44, 12}},
        {12.34, {-0.3, 0.2, 0.9}, {-81.5, 47.25, -30.1}},
    };
    OffscreenFrame gl(640, 360);
    world.reset();
    world.settings.fsize = 1.7;
    world.setupView(gl.width(), gl.height());
    world.cameraPosition = {0, 0, 150};
    world.cameraAngle = 29.5;
    world.cameraAxis = {0.3, -0.5, 0.2};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " about (" << c.axis.x << ", " << c.axis.y
                                          << ", " << c.axis.z << ")");
        TestArrow a;
        a.angle = c.angle;
        a.axis = c.axis;
        a.position = c.position;
        a.rgba = {0.25f, 0.5f, 0.75f, 1};
        // Both captures start from this camera: the push and pop restore the matrices after the
        // first draw.
        world.applyCamera();
        const auto byOpenGL = captureWindowFeedback([&] {
            glPushMatrix();
            a.draw();
            glPopMatrix();
        });
        const auto batched = captureWindowFeedback([&] {
            // The draw call is the same as before; the batch merely has to exist while it runs. It
            // is destroyed before the capture returns.
            const GlyphBatch batch;
            a.draw();
        });
        ASSERT_EQ(batched.size(), 6u);
        ASSERT_EQ(batched.size(), byOpenGL.size());
        for (std::size_t p = 0; p < batched.size(); ++p) {
            for (std::size_t v = 0; v < 3; ++v) {
                const FeedbackVertex& b = batched[p][v];
                const FeedbackVertex& o = byOpenGL[p][v];
                EXPECT_TRUE(b.x == o.x && b.y == o.y && b.z == o.z && b.red == o.red &&
                            b.alpha == o.alpha)
                    << "triangle " << p << " vertex " << v << ": (" << b.x << ", " << b.y << ", "
                    << b.z << ") against (" << o.x << ", " << o.y << ", " << o.z << ")";
            }
        }
    }
    world.reset();
}

}  // namespace
