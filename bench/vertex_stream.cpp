#include "bench/vertex_stream.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "bench/bench_scene.h"
#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "world/world.h"

namespace {

// The largest distance from the scene's centre that anything drawn can reach: the farthest
// creature or Tail sample, plus a glyph's tip, a glowing half-width and the widest smear.
double sceneReach() {
    double far = 0;
    auto reach = [&](const Vec3& p) {
        far = std::max({far, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    };
    auto reachTail = [&](const Tail& tail) {
        for (const TailPoint& p : tail.points)
            reach(p.position);
    };
    for (const auto& bait : world.baits)
        reach(bait->position);
    for (const auto& mite : world.glowmites) {
        reach(mite->position);
        reachTail(*mite->tail);
    }
    for (const auto& tail : world.fadingTails)
        reachTail(*tail);
    const Settings& s = world.settings;
    return far + 3 * std::fabs(s.fsize) + std::fabs(s.tail_width * s.glow_factor) +
           std::fabs(s.tail_width) + 2 * std::fabs(s.fsize * world.wind.x);
}

}  // namespace

std::vector<GLfloat> feedbackOfWorldDraw() {
    // A token, a count and three vertices of seven values per triangle; four triangles per
    // Tail segment and six per glyph. The estimate only sizes the first try.
    const std::size_t samples = tailSampleCount();
    const std::size_t glyphs = world.glowmites.size() + world.baits.size();
    std::size_t size = 23 * (4 * samples + 6 * glyphs) + 1024;
    for (;;) {
        std::vector<GLfloat> buffer(size);
        glFeedbackBuffer(static_cast<GLsizei>(size), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        world.draw();
        const GLint used = glRenderMode(GL_RENDER);
        if (used >= 0) {
            buffer.resize(static_cast<std::size_t>(used));
            return buffer;
        }
        if (size > std::numeric_limits<GLsizei>::max() / 2)
            throw std::runtime_error("frame too large to capture");
        size *= 2;
    }
}

VertexStream VertexStream::capture() {
    // Scene coordinates map onto the largest viewport the context allows, so that feedback,
    // which reports window coordinates, loses as little precision as it can.
    GLint maxSize[2];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxSize);
    const double side = std::min(maxSize[0], maxSize[1]);
    const double reach = 2 * sceneReach() + 1;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, static_cast<GLsizei>(side), static_cast<GLsizei>(side));
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-reach, reach, -reach, reach, -reach, reach);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const std::vector<GLfloat> buffer = feedbackOfWorldDraw();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

    VertexStream stream;
    const auto toScene = [&](GLfloat window) {
        return static_cast<float>((2 * window / side - 1) * reach);
    };
    for (std::size_t i = 0; i < buffer.size();) {
        const auto token = static_cast<GLint>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN)
            throw std::runtime_error("unexpected feedback token");
        const auto count = static_cast<GLint>(buffer[i++]);
        if (count != 3)
            throw std::runtime_error("feedback polygon is not a triangle");
        for (GLint k = 0; k < count; ++k, i += 7) {
            const GLfloat* v = &buffer[i];
            // Window depth runs from 0 at the near plane (scene z = +reach) to 1 at the far one.
            stream.vertices_.push_back({toScene(v[0]), toScene(v[1]),
                                        static_cast<float>((1 - 2 * v[2]) * reach), v[3], v[4],
                                        v[5], v[6]});
        }
    }
    return stream;
}

void VertexStream::replay() const {
    if (vertices_.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices_[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &vertices_[0].red);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
