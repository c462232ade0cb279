#pragma once

// The floor for drawing the Tails: every Tail's triangles built once and kept, so that a frame
// only submits them, in the same meshes and calls as the Tails themselves draw. What the
// Tails cost beyond it is building their vertices from the samples each frame.

#include <vector>

#include "creatures/tail_mesh.h"

class TailFloor {
  public:
    // Builds the meshes of every Tail of the World, the fading ones last, in drawing order,
    // each as full as a batch fills it.
    static TailFloor capture();

    void draw() const;

  private:
    std::vector<TailMesh> meshes_;
};

// Draws every Tail of the World as the World's draw does, without the glyphs.
void drawWorldTails();
