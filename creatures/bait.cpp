/*
 * Moves the leader of a swarm: each update runs the modes that are due, then steers, moves and
 * recolours. Steering sets only the acceleration, which update() turns into velocity and position.
 */
#include "creatures/bait.h"

#include <GL/gl.h>

#include <cmath>

#include "world/world.h"

namespace {

double& component(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

Bait::Bait() {
    clock = 10 * randomUnit();
    speedFactor = 0.7 + 0.7 * randomUnit();
    // Speed and accel are still 0 here and are read further down, so the mode has to start first.
    startMode(BaitModeNormal);
    hsva.hue = static_cast<float>(30 * std::floor(13 * randomUnit()));
    turnInterval = 1 + 3 * randomUnit();
    // With a turnInterval of 3, a draw of 0.5 puts the turn 1.75 seconds ahead.
    nextTurnTime = clock + 0.5 + (turnInterval - 0.5) * randomUnit();
    for (int axis = 0; axis < 3; ++axis) {
        const double b = component(sceneBounds, axis);
        component(position, axis) = -b + 2 * b * randomUnit();
    }
    velocity = towards(position, Vec3{}, speed);
    for (int axis = 0; axis < 3; ++axis)
        component(acceleration, axis) = std::floor(2 * randomUnit()) == 0 ? -accel : accel;
    refreshColour();
}

void Bait::draw() {
    if (!world.settings.draw_bait)
        return;
    glPushMatrix();
    Arrow::draw();
    glPopMatrix();
}

void Bait::update(double dt) {
    hsva.hue = static_cast<float>(hsva.hue + dt * hueRate);
    clock += dt;
    if (clock >= nextModeTime)
        startMode(nextMode);
    // A loop, since one long step can make several events due.
    while (modeEvents.isDue(clock))
        endMode(modeEvents.popFront());
    steer();
    velocity += acceleration * dt;
    clampComponents(velocity, speed);
    position += velocity * dt;
    orient(velocity);
    refreshColour();
}

void Bait::steer() {
    // While a target is set, turns and bounds are ignored. The turn time may pass meanwhile, so a
    // turn can be due as soon as the target is gone.
    if (loopTarget) {
        acceleration = towards(position, *loopTarget, accel);
        return;
    }
    if (clock >= nextTurnTime) {
        for (int axis = 0; axis < 3; ++axis) {
            double& a = component(acceleration, axis);
            // Each axis is drawn separately, and a flipped one takes the current accel as its
            // size.
            if (std::floor(2 * randomUnit()) == 0)
                a = a < 0 ? accel : -accel;
        }
        nextTurnTime = clock + 0.5 + (turnInterval - 0.5) * randomUnit();
    }
    // Strict tests, after the flip so that they override it: outside the bounds, turn inward.
    for (int axis = 0; axis < 3; ++axis) {
        const double b = component(sceneBounds, axis);
        const double p = component(position, axis);
        if (p < -b) {
            component(acceleration, axis) = accel;
        } else if (p > b) {
            component(acceleration, axis) = -accel;
        }
    }
}

void Bait::refreshColour() {
    hsva.hue = wrappedHue(hsva.hue);
    rgba = hsvToRgb(hsva);
}
