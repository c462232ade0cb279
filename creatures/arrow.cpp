/*
 * Draws a creature's glyph, or adds it to the open batch, turned by the angle and axis that
 * orient() works out.
 */
#include "creatures/arrow.h"

#include <GL/gl.h>

#include <cmath>

#include "creatures/glyph_batch.h"
#include "world/world.h"

// A fan of five vertices makes three triangles, so a glyph has six.
std::array<GlyphFan, 2> glyphFans(double s) {
    const auto fan = [s](double apex) {
        return GlyphFan{{{0, 0, apex}, {s, 0, 0}, {0, -s, 0}, {-s, 0, 0}, {0, s, 0}}};
    };
    return {fan(3 * s), fan(-2 * s)};
}

void Arrow::draw() {
    if (GlyphBatch* batch = GlyphBatch::open()) {
        batch->add(*this);
        return;
    }
    glColor4fv(&rgba.red);
    // Translation comes before rotation in the calls, so the glyph turns about its own origin and
    // not the scene's.
    glTranslated(position.x, position.y, position.z);
    glRotated(angle, axis.x, axis.y, axis.z);
    for (const GlyphFan& fan : glyphFans(world.settings.fsize)) {
        glBegin(GL_TRIANGLE_FAN);
        for (const Vec3& v : fan)
            glVertex3d(v.x, v.y, v.z);
        glEnd();
    }
}

void Arrow::orient(const Vec3& direction) {
    const double l = length(direction);
    const Vec3 u = l != 0 ? Vec3{direction.x / l, direction.y / l, direction.z / l} : direction;
    // Direction (1, 0, 0) gives 90 degrees about (0, 1, 0).
    angle = std::acos(u.z) * 180 / 3.141592653589793;
    const Vec3 c = cross(Vec3{0, 0, 1}, direction);
    const double cl = length(c);
    axis = cl != 0 ? Vec3{c.x / cl, c.y / cl, c.z / cl} : c;
}
