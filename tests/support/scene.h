#pragma once

// Helpers for tests of the whole scene: a populated World without any GL context, what can go
// wrong in a long or hostile run, and a snapshot of what a sub-step may change.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/utils.h"
#include "util/vec3.h"

// The sceneBounds setupView gives an 800 x 600 window: (800 x 80 / 600, 80, 50).
void useBoundsOf800x600();

// Seeds the random source with `seed`, takes the bounds of an 800 x 600 window and populates
// the World with its current Settings. Call world.reset() and change Settings before.
void populateScene(unsigned seed);

// Everything wrong with the creatures: a position that is not finite (creatures and Tail
// samples), a Glowmite whose leader is not one of world.baits, a Tail above the samples
// ceiling. Empty when all is well.
std::vector<std::string> sceneFaults();

// Everything a sub-step may change except the major-mode schedule, the matrix clock and the
// camera, which tests check on their own.
struct SceneState {
    struct BaitState {
        Vec3 position, velocity, acceleration;
        double clock, speed, accel, followerSpeed, followerAccel, hueRate;
        int nextMode;
        double nextModeTime;
        std::size_t pendingEnds;
        std::optional<Vec3> loopTarget;
        bool glowTails;
        Hsva hsva;
        friend bool operator==(const BaitState&, const BaitState&) = default;
    };
    struct GlowmiteState {
        std::size_t leaderIndex;
        Vec3 position, velocity;
        double followTime;
        std::size_t tailSamples;
        Rgba rgba;
        friend bool operator==(const GlowmiteState&, const GlowmiteState&) = default;
    };
    double now;
    Vec3 wind, windDrift;
    double nextWindShift, windSpeed;
    std::vector<BaitState> baits;
    std::vector<GlowmiteState> glowmites;
    std::vector<std::vector<Vec3>> fadingTailSamples;
    friend bool operator==(const SceneState&, const SceneState&) = default;
};

SceneState sceneState();
