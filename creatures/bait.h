#pragma once

#include <optional>

#include "creatures/arrow.h"
#include "util/utils.h"

// Per-swarm mode keys, the entries of the World's baitModeWeights.
enum BaitMode : int {
    BaitModeNone = 0,
    BaitModeNormal = 1,
    BaitModeBreather = 2,
    BaitModeLoop = 3,
    BaitModePsychedelic = 4,
    BaitModeGlow = 5,
    BaitModeHyper = 6,
    BaitModeFaded = 7,
};

// The leader of one swarm: wanders with randomly flipping accelerations, turned back at the
// scene bounds, and runs its per-swarm modes on its own clock.
class Bait : public Arrow {
public:
    Bait();
    ~Bait() override = default;
    void draw() override;
    void update(double dt) override;
    virtual void steer();

    // Wraps the hue into [0, 360] and recomputes rgba.
    void refreshColour();

    // Per-swarm modes (defined with the modes): start one and schedule the next, or undo one.
    void startMode(int key);
    void endMode(int key);

    double clock = 0;
    double speedFactor = 1;
    double turnInterval = 1;
    double nextTurnTime = 0;
    int nextMode = BaitModeNone;
    double nextModeTime = 0;
    EventQueue modeEvents;
    double speed = 0;
    double accel = 0;
    double followerSpeed = 0;
    double followerAccel = 0;
    double hueRate = 0;
    bool glowTails = false;
    std::optional<Vec3> loopTarget;
};
