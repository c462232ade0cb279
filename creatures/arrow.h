#pragma once

#include <array>

#include "util/utils.h"
#include "util/vec3.h"

// One pyramid of the glyph as a GL_TRIANGLE_FAN in the creature's local frame: the apex, then
// the four rim corners.
using GlyphFan = std::array<Vec3, 5>;

// The glyph's two fans for size s: the front pyramid, whose apex is 3s ahead, then the rear one,
// whose apex is 2s behind.
std::array<GlyphFan, 2> glyphFans(double s);

// Where a creature is and how it is turned.
class Control {
  public:
    Vec3 position;
    double angle = 0;  // degrees; turns local +z onto the direction of motion
    Vec3 axis;         // unit length or zero
};

// What every creature shares: colour, motion, the arrow glyph.
class Arrow : public Control {
  public:
    virtual ~Arrow() = default;
    // The glyph: a double pyramid along local +z, sized by Settings fsize. Changes the current
    // colour and model-view matrix; callers bracket it with glPushMatrix / glPopMatrix. While
    // a GlyphBatch is open, it goes into the batch instead and changes nothing.
    virtual void draw();
    virtual void update(double dt) = 0;

    // Sets angle and axis so that local +z points along `direction`.
    void orient(const Vec3& direction);

    Hsva hsva{0.0f, 0.8f, 0.8f, 1.0f};
    Rgba rgba;
    Vec3 velocity;
    Vec3 acceleration;
};
