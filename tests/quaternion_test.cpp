/*
 * Checks quaternions made from an axis and an angle, and their products, against values worked out
 * by hand: x, y and z hold the unit axis times the sine of half the angle, w the cosine.
 */
#include "util/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectQuat(const Quaternion& q, double x, double y, double z, double w) {
    EXPECT_NEAR(q.x, x, 1e-15);
    EXPECT_NEAR(q.y, y, 1e-15);
    EXPECT_NEAR(q.z, z, 1e-15);
    EXPECT_NEAR(q.w, w, 1e-15);
}

TEST(Quaternion, FromAxisAngle) {
    expectQuat(quatFromAxisAngle({0, 0, 0}, 0), 0, 0, 0, 1);
    // A zero axis has no direction to scale, so the vector part stays zero, while w is still the
    // cosine of half of 1.2.
    expectQuat(quatFromAxisAngle({0, 0, 0}, 1.2), 0, 0, 0, std::cos(0.6));
    // The axis has length 2 and must be scaled to 1 first, or y would come out as 2.
    expectQuat(quatFromAxisAngle({0, 2, 0}, M_PI), 0, 1, 0, 0);
    // A unit axis passes through unchanged, bit for bit.
    const Vec3 unit{0.6, 0.8, 0};
    // The exact comparisons below make sense only if the squared length rounds to exactly 1.
    ASSERT_EQ(dot(unit, unit), 1.0);
    const Quaternion q = quatFromAxisAngle(unit, M_PI);
    EXPECT_EQ(q.x, 0.6 * std::sin(M_PI / 2));
    EXPECT_EQ(q.y, 0.8 * std::sin(M_PI / 2));
}

TEST(Quaternion, IdentityAndOrder) {
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion p = quatFromAxisAngle({1, 0, 0}, 0.5);
    const Quaternion q = quatFromAxisAngle({0, 1, 0}, 0.7);
    for (const Quaternion& r : {quatMultiply(identity, q), quatMultiply(q, identity)})
        expectQuat(r, q.x, q.y, q.z, q.w);
    const Quaternion pq = quatMultiply(p, q);
    const Quaternion qp = quatMultiply(q, p);
    EXPECT_NEAR(pq.x, qp.x, 1e-15);
    EXPECT_NEAR(pq.y, qp.y, 1e-15);
    EXPECT_NEAR(pq.z, -qp.z, 1e-15);  // only the cross-product term differs
    // Without this, two zeros would satisfy the sign check above.
    EXPECT_NE(pq.z, 0);
    EXPECT_NEAR(pq.w, qp.w, 1e-15);
    // Composing two half turns about z gives a full turn.
    const Quaternion half = quatFromAxisAngle({0, 0, 1}, M_PI / 2);
    // Each factor turns by pi/2, so the product turns by pi: z = sin(pi/2) = 1 and w = cos(pi/2) =
    // 0.
    const Quaternion full = quatMultiply(half, half);
    expectQuat(full, 0, 0, 1, 0);
}

}  // namespace
