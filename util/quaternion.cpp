/*
 * Makes rotation quaternions from an axis and an angle and combines them; in a product p q, the
 * rotation q acts first.
 */
#include "util/quaternion.h"

#include <cmath>

Quaternion quatFromAxisAngle(const Vec3& axis, double angle) {
    Vec3 a = axis;
    const double n = dot(a, a);
    if (n != 1 && n != 0) {
        const double l = std::sqrt(n);
        a = {a.x / l, a.y / l, a.z / l};
    }
    // Quaternions use half the angle: a turn of pi about (0, 0, 2) gives about (0, 0, 1, 0).
    const double h = angle * 0.5;
    const double s = std::sin(h);
    return {s * a.x, s * a.y, s * a.z, std::cos(h)};
}

Quaternion quatMultiply(const Quaternion& p, const Quaternion& q) {
    return {
        p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y),
        p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
        p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x),
        p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z),
    };
}
