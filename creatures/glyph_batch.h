#pragma once

// Gathers the arrow glyphs drawn while it is open and draws them in one call when it closes,
// rather than one call per glyph, each with its own matrices. Each glyph's matrices are applied
// here with OpenGL's own single-precision arithmetic (util/gl_matrix.h), from the matrices
// current when the batch opens, and its triangles go out in clip coordinates under identity
// matrices: the same vertices, so the same pixels. The scene is blended additively, so their
// order cannot show. One batch is open at a time.

#include "util/gl_matrix.h"

class Arrow;

class GlyphBatch {
  public:
    GlyphBatch();
    ~GlyphBatch();
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    // The open batch, or none.
    static GlyphBatch* open();

    // The glyph as Arrow::draw would draw it under the batch's matrices.
    void add(const Arrow& arrow);

  private:
    GlMatrix projection_;
    GlMatrix modelView_;
};
