#pragma once

#include "util/vec3.h"

// A rotation: vector part x, y, z and scalar part w.
struct Quaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;
};

// The rotation by `angle` radians about `axis`; a non-unit axis is normalised first, the zero
// axis is used as it is.
Quaternion quatFromAxisAngle(const Vec3& axis, double angle);

// The Hamilton product p q, not normalised.
Quaternion quatMultiply(const Quaternion& p, const Quaternion& q);
