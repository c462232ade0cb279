#include "bench/world_feedback.h"

#include <limits>
#include <stdexcept>

#include "bench/bench_scene.h"
#include "world/world.h"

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
