#pragma once

// The limit a frame's drawing is measured against: the triangles that drawing the World hands
// to the rasteriser, captured once through GL feedback and drawn again with one glDrawArrays
// from a client array.

#include <GL/gl.h>

#include <cstddef>
#include <vector>

// Everything GL feedback (GL_3D_COLOR) reports for world.draw() under the current matrices and
// viewport: per polygon a token, its vertex count and per vertex window x, y, z and RGBA.
std::vector<GLfloat> feedbackOfWorldDraw();

class VertexStream {
  public:
    // Captures what world.draw() produces, in scene coordinates, in the current context.
    // Throws std::runtime_error when part of the scene falls outside what feedback can hold.
    static VertexStream capture();

    // Draws the captured triangles under the current matrices, in one call.
    void replay() const;

    std::size_t vertexCount() const { return vertices_.size(); }

  private:
    struct Vertex {
        float x, y, z;
        float red, green, blue, alpha;
    };
    std::vector<Vertex> vertices_;
};
