#pragma once

// OpenGL's fixed-function matrix arithmetic as Mesa does it: single precision, the same
// operations in the same order (glTranslatef, glRotatef and the model-view-projection
// product), so that a vertex transformed here lands on exactly the clip coordinates Mesa's own
// matrices give it. Built without contracting a * b + c into one rounding.

#include <array>

// Column-major, as OpenGL keeps it: element (row, column) at [column * 4 + row].
struct GlMatrix {
    std::array<float, 16> m;
};

// m = m x translation, as glTranslatef.
void translate(GlMatrix& m, float x, float y, float z);

// m = m x rotation by `degrees` about (x, y, z), as glRotatef: the axis is normalised, a
// rotation about a zero axis or by 0 degrees leaves m as it is.
void rotate(GlMatrix& m, float degrees, float x, float y, float z);

// a x b.
GlMatrix multiply(const GlMatrix& a, const GlMatrix& b);

// m x (x, y, z, 1).
std::array<float, 4> transformPoint(const GlMatrix& m, float x, float y, float z);
