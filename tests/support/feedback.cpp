/*
 * Captures what a draw function emits through OpenGL's feedback mode, which returns transformed
 * vertices instead of drawing pixels. The buffer is then parsed into polygons, while points and
 * lines are skipped. The object variant wraps the window one in a projection chosen so that window
 * coordinates can be turned back into object coordinates.
 */
#include "support/feedback.h"

#include <GL/gl.h>

#include <stdexcept>

namespace {

constexpr double extent = 2048;

std::vector<FeedbackPolygon> parse(const std::vector<GLfloat>& buffer, GLint used) {
    std::vector<FeedbackPolygon> polygons;
    GLint i = 0;
    auto vertex = [&]() {
        // GL_3D_COLOR stores seven floats a vertex in RGBA mode: x, y, z and four colour
        // components.
        FeedbackVertex v{buffer[i], buffer[i + 1], buffer[i + 2],
                         buffer[i + 3], buffer[i + 4], buffer[i + 5], buffer[i + 6]};
        i += 7;
        return v;
    };
    while (i < used) {
        const auto token = static_cast<GLint>(buffer[i++]);
        switch (token) {
            case GL_POLYGON_TOKEN: {
                const auto n = static_cast<GLint>(buffer[i++]);
                FeedbackPolygon p;
                for (GLint k = 0; k < n; ++k) p.push_back(vertex());
                polygons.push_back(p);
                break;
            }
            case GL_POINT_TOKEN: vertex(); break;
            case GL_LINE_TOKEN:
            // The vertices are read only to move `i` on to the next token.
            case GL_LINE_RESET_TOKEN: vertex(), vertex(); break;
            case GL_PASS_THROUGH_TOKEN: ++i; break;
            default: throw std::runtime_error("unexpected feedback token");
        }
    }
    return polygons;
}

}  // namespace

std::vector<FeedbackPolygon> captureWindowFeedback(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 22);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number when they
    // did not fit.
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0) throw std::runtime_error("feedback buffer overflow");
    return parse(buffer, used);
}

std::vector<FeedbackPolygon> captureObjectFeedback(const std::function<void()>& draw) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport's 4096 pixels cover 4096 units, so one pixel is one unit: x = -100 lands at
    // 1948, and subtracting 2048 gives -100 again. Geometry beyond 2048 units from the origin on
    // an axis is clipped.
    glViewport(0, 0, 2 * extent, 2 * extent);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    auto polygons = captureWindowFeedback(draw);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Window z runs from 0 at the near plane (object z = +extent) to 1 at the far plane.
    for (auto& p : polygons) {
        for (auto& v : p) {
            v.x -= extent;
            v.y -= extent;
            // A window z of 0.25 gives 2048 * (1 - 0.5) = 1024.
            v.z = extent * (1 - 2 * v.z);
        }
    }
    return polygons;
}
