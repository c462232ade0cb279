#include "creatures/arrow.h"

#include <GL/gl.h>

#include <cmath>

#include "world/world.h"

void Arrow::draw() {
    const double s = world.settings.fsize;
    glColor4fv(&rgba.red);
    glTranslated(position.x, position.y, position.z);
    glRotated(angle, axis.x, axis.y, axis.z);
    for (const double tip : {3 * s, -2 * s}) {
        glBegin(GL_TRIANGLE_FAN);
        glVertex3d(0, 0, tip);
        glVertex3d(s, 0, 0);
        glVertex3d(0, -s, 0);
        glVertex3d(-s, 0, 0);
        glVertex3d(0, s, 0);
        glEnd();
    }
}

void Arrow::orient(const Vec3& direction) {
    const double l = length(direction);
    const Vec3 u = l != 0 ? Vec3{direction.x / l, direction.y / l, direction.z / l} : direction;
    angle = std::acos(u.z) * 180 / 3.141592653589793;
    const Vec3 c = cross(Vec3{0, 0, 1}, direction);
    const double cl = length(c);
    axis = cl != 0 ? Vec3{c.x / cl, c.y / cl, c.z / cl} : c;
}
