#include "creatures/glyph_batch.h"

#include <GL/gl.h>

#include <vector>

#include "creatures/arrow.h"
#include "world/world.h"

namespace {

GlyphBatch* current = nullptr;

struct GlyphVertices {
    std::vector<float> clip;     // x, y, z, w per vertex
    std::vector<float> colours;  // red, green, blue, alpha per vertex
};

// Kept from frame to frame, so that drawing allocates only for more glyphs than before.
GlyphVertices& shared() {
    static GlyphVertices vertices;
    return vertices;
}

// Zero where OpenGL writes nothing, as without a current context.
GlMatrix currentMatrix(GLenum which) {
    GlMatrix m{};
    glGetFloatv(which, m.m.data());
    return m;
}

}  // namespace

GlyphBatch::GlyphBatch()
    : projection_(currentMatrix(GL_PROJECTION_MATRIX)),
      modelView_(currentMatrix(GL_MODELVIEW_MATRIX)) {
    current = this;
}

GlyphBatch::~GlyphBatch() {
    current = nullptr;
    GlyphVertices& v = shared();
    if (v.clip.empty())
        return;
    GLint mode;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, v.clip.data());
    glColorPointer(4, GL_FLOAT, 0, v.colours.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.clip.size() / 4));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
    v.clip.clear();
    v.colours.clear();
}

GlyphBatch* GlyphBatch::open() {
    return current;
}

void GlyphBatch::add(const Arrow& arrow) {
    // What glTranslated and glRotated would do to the model-view matrix, and what OpenGL then
    // multiplies the projection by; the doubles go to single precision as OpenGL takes them.
    GlMatrix modelView = modelView_;
    translate(modelView, static_cast<float>(arrow.position.x), static_cast<float>(arrow.position.y),
              static_cast<float>(arrow.position.z));
    rotate(modelView, static_cast<float>(arrow.angle), static_cast<float>(arrow.axis.x),
           static_cast<float>(arrow.axis.y), static_cast<float>(arrow.axis.z));
    const GlMatrix toClip = multiply(projection_, modelView);
    GlyphVertices& v = shared();
    const auto vertex = [&](const Vec3& p) {
        const auto clip = transformPoint(toClip, static_cast<float>(p.x), static_cast<float>(p.y),
                                         static_cast<float>(p.z));
        v.clip.insert(v.clip.end(), clip.begin(), clip.end());
        v.colours.insert(v.colours.end(),
                         {arrow.rgba.red, arrow.rgba.green, arrow.rgba.blue, arrow.rgba.alpha});
    };
    // Each fan's triangles as OpenGL splits a fan: the apex with rim vertices k and k + 1.
    for (const GlyphFan& fan : glyphFans(world.settings.fsize)) {
        for (std::size_t k = 1; k + 1 < fan.size(); ++k) {
            vertex(fan[0]);
            vertex(fan[k]);
            vertex(fan[k + 1]);
        }
    }
}
