#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "util/vec3.h"
#include "world/world.h"

// Each test starts from the World's start-up state, with the scene bounds of a 1000 x 800
// window, and leaves a fresh World behind.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.reset();
        sceneBounds = {100, 80, 50};
    }
    void TearDown() override {
        world.reset();
        sceneBounds = {};
    }
};

inline bool allFinite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
