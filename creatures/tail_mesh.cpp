#include "creatures/tail_mesh.h"

#include <GL/gl.h>

#include <algorithm>
#include <iterator>

#include "creatures/tail.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

// Each quad (v0, v1, v3, v2) of a segment becomes the two triangles (v2, v0, v3) and
// (v0, v1, v3): the split OpenGL gives a GL_QUAD_STRIP, so the pixels are the same as a strip's.
constexpr GLushort segmentIndices[] = {2, 0, 3, 0, 1, 3, 4, 2, 5, 2, 3, 5};
constexpr std::size_t verticesPerSegment = 6;
static_assert(maxMeshSegments * verticesPerSegment <= 65'536, "indices must fit in 16 bits");
static_assert(maxTailSamples - 1 <= maxMeshSegments, "a mesh must hold any one Tail");

// The same pattern for every segment, so one list serves every mesh.
const GLushort* indicesFor(std::size_t segments) {
    static std::vector<GLushort> indices;
    for (std::size_t i = indices.size() / std::size(segmentIndices); i < segments; ++i) {
        for (const GLushort index : segmentIndices)
            indices.push_back(static_cast<GLushort>(i * verticesPerSegment + index));
    }
    return indices.data();
}

std::size_t segmentsOf(const Tail& tail) {
    return tail.points.size() < 2 ? 0 : tail.points.size() - 1;
}

}  // namespace

bool tailMeshHasRoom(const TailMesh& mesh, const Tail& tail) {
    return mesh.segments + segmentsOf(tail) <= maxMeshSegments;
}

void appendTailMesh(const Tail& tail, TailMesh& mesh) {
    const auto& points = tail.points;
    const std::size_t segments = segmentsOf(tail);
    if (segments == 0)
        return;
    const std::size_t vertices = (mesh.segments + segments) * verticesPerSegment;
    if (mesh.positions.size() < vertices * 3) {
        mesh.positions.resize(vertices * 3);
        mesh.colours.resize(vertices * 4);
    }
    const Settings& s = world.settings;
    const double w = s.tail_width;
    const double g = s.tail_width * s.glow_factor;
    const double smearScale = 2 * s.fsize * world.wind.x;
    float* position = mesh.positions.data() + mesh.segments * verticesPerSegment * 3;
    float* colour = mesh.colours.data() + mesh.segments * verticesPerSegment * 4;
    const auto vertex = [&](const TailPoint& p, double x, float alpha) {
        *position++ = static_cast<float>(x);
        *position++ = static_cast<float>(p.position.y);
        *position++ = static_cast<float>(p.position.z);
        *colour++ = p.rgba.red;
        *colour++ = p.rgba.green;
        *colour++ = p.rgba.blue;
        *colour++ = alpha;
    };
    for (std::size_t i = 0; i < segments; ++i) {
        const TailPoint& a = points[i];
        const TailPoint& b = points[i + 1];
        const double t = a.age / s.tail_length;
        const float alpha = static_cast<float>(std::min(0.9 - t, s.tail_opaq));
        // OpenGL clamps the alpha to [0, 1]: at 0 or below the whole segment is transparent.
        if (!(alpha > 0))
            continue;
        const double smear = smearScale * t * t;
        const double eL = smear > 0 ? 0 : smear;
        const double eR = smear > 0 ? smear : 0;
        const double ha = a.glow ? g : w;
        const double hb = b.glow ? g : w;
        // Left edge, centre line, right edge, each from a to b.
        vertex(a, a.position.x - ha + eL, 0);
        vertex(b, b.position.x - hb + eL, 0);
        vertex(a, a.position.x, alpha);
        vertex(b, b.position.x, alpha);
        vertex(a, a.position.x + ha + eR, 0);
        vertex(b, b.position.x + hb + eR, 0);
        ++mesh.segments;
    }
}

void drawTailMesh(const TailMesh& mesh) {
    if (mesh.segments == 0)
        return;
    const GLushort* indices = indicesFor(mesh.segments);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
    glColorPointer(4, GL_FLOAT, 0, mesh.colours.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.segments * std::size(segmentIndices)),
                   GL_UNSIGNED_SHORT, indices);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
