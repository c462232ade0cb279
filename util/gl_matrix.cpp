/*
 * Builds and applies 4 x 4 transforms in single precision. translate and rotate change a matrix in
 * place by multiplying on the right, so the transform added last acts on a point first. rotate
 * fills in a rotation matrix and passes it to multiply, while translate writes out the few sums it
 * needs. The order of the operations is part of the result, since regrouping float sums can change
 * the last bits.
 */
#include "util/gl_matrix.h"

#include <cmath>
#include <numbers>

namespace {

constexpr GlMatrix identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

float& at(GlMatrix& m, int row, int column) {
    return m.m[column * 4 + row];
}
float at(const GlMatrix& m, int row, int column) {
    return m.m[column * 4 + row];
}

}  // namespace

void translate(GlMatrix& matrix, float x, float y, float z) {
    auto& m = matrix.m;
    // Only the last column changes, and each sum reads its own old element before overwriting it,
    // so no copy of the matrix is needed.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void rotate(GlMatrix& matrix, float degrees, float x, float y, float z) {
    if (degrees == 0.0F)
        return;
    // The angle goes to radians in double precision, its sine and cosine in single.
    const double radians = degrees * std::numbers::pi / 180.0;
    const float s = std::sin(static_cast<float>(radians));
    const float c = std::cos(static_cast<float>(radians));
    GlMatrix r = identity;
    // A turn about a coordinate axis is set directly; any other goes through the general form.
    if (x == 0.0F && y == 0.0F && z != 0.0F) {
        // Only the sign of z counts here, so the axis needs no normalising. For 90 degrees, s is 1
        // and c about 0: with z = 2 the point (1, 0, 0) goes to (0, 1, 0), and with z = -2 to (0,
        // -1, 0).
        at(r, 0, 0) = c;
        at(r, 1, 1) = c;
        at(r, 0, 1) = z < 0.0F ? s : -s;
        at(r, 1, 0) = z < 0.0F ? -s : s;
    } else if (x == 0.0F && y != 0.0F && z == 0.0F) {
        at(r, 0, 0) = c;
        at(r, 2, 2) = c;
        at(r, 0, 2) = y < 0.0F ? -s : s;
        at(r, 2, 0) = y < 0.0F ? s : -s;
    } else if (x != 0.0F && y == 0.0F && z == 0.0F) {
        at(r, 1, 1) = c;
        at(r, 2, 2) = c;
        at(r, 1, 2) = x < 0.0F ? s : -s;
        at(r, 2, 1) = x < 0.0F ? -s : s;
    } else {
        const float magnitude = std::sqrt(x * x + y * y + z * z);
        // Returning before the multiplication leaves the matrix untouched and avoids dividing by a
        // zero or tiny length.
        if (magnitude <= 1.0e-4F)
            return;
        x /= magnitude;
        y /= magnitude;
        z /= magnitude;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s;
        const float oneC = 1.0F - c;
        at(r, 0, 0) = (oneC * xx) + c;
        at(r, 0, 1) = (oneC * xy) - zs;
        at(r, 0, 2) = (oneC * zx) + ys;
        at(r, 1, 0) = (oneC * xy) + zs;
        at(r, 1, 1) = (oneC * yy) + c;
        at(r, 1, 2) = (oneC * yz) - xs;
        at(r, 2, 0) = (oneC * zx) - ys;
        at(r, 2, 1) = (oneC * yz) + xs;
        at(r, 2, 2) = (oneC * zz) + c;
    }
    matrix = multiply(matrix, r);
}

GlMatrix multiply(const GlMatrix& a, const GlMatrix& b) {
    // The result is built apart from both inputs, so a caller may assign it back to one of them,
    // as rotate does.
    GlMatrix product;
    for (int i = 0; i < 4; ++i) {
        const float ai0 = at(a, i, 0), ai1 = at(a, i, 1), ai2 = at(a, i, 2), ai3 = at(a, i, 3);
        for (int j = 0; j < 4; ++j)
            at(product, i, j) =
                ai0 * at(b, 0, j) + ai1 * at(b, 1, j) + ai2 * at(b, 2, j) + ai3 * at(b, 3, j);
    }
    return product;
}

std::array<float, 4> transformPoint(const GlMatrix& m, float x, float y, float z) {
    std::array<float, 4> clip;
    // The fourth component is returned as computed; dividing by it is left to the caller.
    for (int i = 0; i < 4; ++i)
        clip[i] = x * at(m, i, 0) + y * at(m, i, 1) + z * at(m, i, 2) + at(m, i, 3);
    return clip;
}
