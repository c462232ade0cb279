/*
 * Moves a follower: each update chooses the leader and acceleration, then moves, turns and
 * recolours the Glowmite, and updates the Tail last, once position and colour are new. The leader
 * is read throughout, so it must stay alive as long as it is followed.
 */
#include "creatures/glowmite.h"

#include <GL/gl.h>

#include <cmath>

#include "creatures/bait.h"
#include "creatures/tail.h"
#include "world/world.h"

Glowmite::Glowmite(Bait* leader, const Vec3& centre, double spread) : leader(leader) {
    position = centre;
    position.x += -spread + 2 * spread * randomUnit();
    position.y += -spread + 2 * spread * randomUnit();
    position.z += -spread + 2 * spread * randomUnit();
    velocity = towards(position, leader->position, leader->followerSpeed);
    tail = std::make_unique<Tail>(this);
}

// The Tail outlives its Glowmite, so the owner pointer is cleared before the Tail moves to the
// World.
Glowmite::~Glowmite() {
    tail->owner = nullptr;
    world.fadingTails.push_back(std::move(tail));
}

void Glowmite::draw() {
    glPushMatrix();
    Arrow::draw();
    glPopMatrix();
    tail->draw();
}

void Glowmite::update(double dt) {
    followTime += dt;
    chase();
    velocity += acceleration * dt;
    clampComponents(velocity, leader->followerSpeed);
    position += velocity * dt;
    orient(velocity);
    refreshColour();
    tail->update(dt);
}

void Glowmite::chase() {
    bool defectionDrawn = false;
    if (followTime > 2 && std::floor(61 * randomUnit()) == 0) {
        defectionDrawn = true;
        double best = 1e10;
        std::size_t candidate = 0;
        for (std::size_t i = 0; i < world.baits.size(); ++i) {
            const double d = distance(position, world.baits[i]->position);
            if (d < best) {
                best = d;
                candidate = i;
            }
        }
        // The margin of 1 prevents switching between near equals: at 50 from its leader, a
        // Glowmite leaves only for a Bait nearer than 49. The index test covers an empty list.
        if (candidate < world.baits.size() && distance(position, leader->position) - 1 > best) {
            leader = world.baits[candidate].get();
            followTime = 0;
        }
    }
    if (!defectionDrawn && followTime > 5) {
        // This changes the leader's next mode for its whole swarm, not just for this straggler.
        if (distance(position, leader->position) >= 200 && leader->speed != 0 &&
            !leader->loopTarget)
            leader->nextMode = BaitModeBreather;
    }
    acceleration = towards(position, leader->position, leader->followerAccel);
}

void Glowmite::refreshColour() {
    hsva = leader->hsva;
    const double f = leader->followerSpeed;
    // Faster Glowmites are tinted further along the hue circle. With a follower speed of 0 the
    // velocity is clamped to zero, so the tint takes its value at rest.
    const double speedTint = f != 0 ? 40 * dot(velocity, velocity) / (f * f) : 0;
    // At rest the hue shifts by -20; at full follower speed along one axis it shifts by +20.
    hsva.hue = wrappedHue(static_cast<float>(hsva.hue + speedTint - 20));
    rgba = hsvToRgb(hsva);
}
