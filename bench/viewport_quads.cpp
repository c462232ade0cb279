/*
 * Turns a fragment count into whole-viewport quads plus one shorter quad for the remainder, then
 * draws them all in one call under identity matrices, so the positions serve directly as
 * normalised device coordinates.
 */
#include "bench/viewport_quads.h"

#include <GL/gl.h>

#include <vector>

namespace {

struct Vertex {
    float x, y;
    float red, green, blue, alpha;
};

// One quad from the bottom of the viewport up to `top` (in normalised device coordinates).
void addQuad(std::vector<Vertex>& vertices, float top) {
    const Vertex corners[4] = {{-1, -1, 0.2f, 0.1f, 0.05f, 0.02f},
                               {1, -1, 0.05f, 0.2f, 0.1f, 0.03f},
                               {1, top, 0.1f, 0.05f, 0.2f, 0.02f},
                               {-1, top, 0.2f, 0.2f, 0.05f, 0.03f}};
    for (const int corner : {0, 1, 2, 0, 2, 3})
        vertices.push_back(corners[corner]);
}

}  // namespace

void fillFragments(std::uint64_t fragments) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Widened before multiplying, so the product is not limited to the range of int.
    const std::uint64_t perQuad = static_cast<std::uint64_t>(viewport[2]) * viewport[3];
    if (perQuad == 0)
        return;
    static std::vector<Vertex> vertices;
    vertices.clear();
    for (std::uint64_t k = 0; k < fragments / perQuad; ++k)
        addQuad(vertices, 1);
    // In a 100 by 100 viewport, 25000 fragments give two full quads and a rest of 5000, so top is
    // -1 + 2 * 0.5 = 0: the lower half.
    if (const std::uint64_t rest = fragments % perQuad; rest > 0)
        addQuad(vertices, -1 + 2 * static_cast<float>(rest) / static_cast<float>(perQuad));
    // With zero fragments there is no first vertex for the pointers below to address.
    if (vertices.empty())
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &vertices[0].red);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // GL_MODELVIEW is the matrix mode on return, whichever was set on entry.
    glMatrixMode(GL_MODELVIEW);
}
