// The per-swarm modes of a Bait: what each mode changes when it starts, and what its end puts
// back.

#include <cmath>

#include "creatures/bait.h"
#include "world/world.h"

namespace {

// Works from speedFactor and the current Settings, so the result does not depend on what an
// earlier mode left in the four fields. hueRate is not among them, because Hyper, whose end also
// calls this, leaves it alone.
void restoreNormalSpeeds(Bait& bait) {
    const Settings& s = world.settings;
    bait.speed = bait.speedFactor * s.bspeed;
    bait.accel = bait.speedFactor * s.baccel;
    bait.followerSpeed = bait.speedFactor * s.fspeed;
    bait.followerAccel = bait.speedFactor * s.faccel;
}

}  // namespace

void Bait::startMode(int key) {
    const Settings& s = world.settings;
    // Drawn before the switch, so a mode that declines to start still leaves a successor, due 10
    // to 15 after clock.
    nextMode = world.baitModeWeights.choose();
    nextModeTime = clock + 10 + 5 * randomUnit();
    switch (key) {
        case BaitModeNormal:
            loopTarget.reset();
            restoreNormalSpeeds(*this);
            hueRate = speedFactor * s.hue_rate;
            break;
        case BaitModeBreather:
            // A swarm that is looping or at speed 0 declines, so a Breather does not start on top
            // of a Loop or of another stop.
            if (loopTarget || speed == 0)
                break;
            speed = 0;
            modeEvents.schedule(key, clock + 2 + randomUnit());
            break;
        case BaitModeLoop: {
            if (loopTarget || speed == 0)
                break;
            Vec3 offset;
            offset.x = 20 * randomUnit() - 10;
            offset.y = 20 * randomUnit() - 10;
            offset.z = 20 * randomUnit() - 10;
            loopTarget = position + offset;
            // Speed squared over 20: speed 10 gives 5, speed 20 gives 20. At speed 0 it would be
            // 0, which the check above rules out.
            accel = speed * speed / 20;
            modeEvents.schedule(key, clock + 5 + 5 * randomUnit());
            break;
        }
        case BaitModePsychedelic:
            // The floor gives 0 to 5, so the factor is a whole number from 10 to 15; a randomUnit
            // of 0.5 gives 13.
            hueRate = (10 + std::floor(6 * randomUnit())) * s.hue_rate;
            modeEvents.schedule(key, clock + 10 + 5 * randomUnit());
            break;
        case BaitModeGlow:
            glowTails = true;
            modeEvents.schedule(key, clock + 10 + 10 * randomUnit());
            break;
        case BaitModeHyper:
            // Taken straight from the Settings without speedFactor, so swarms with different
            // normal speeds run equally fast in this mode.
            speed = 1.5 * s.bspeed;
            accel = 1.5 * s.baccel;
            followerSpeed = 2 * s.fspeed;
            followerAccel = 3 * s.faccel;
            modeEvents.schedule(key, clock + 10 + 10 * randomUnit());
            break;
        case BaitModeFaded:
            hsva.saturation = static_cast<float>(0.4 + 0.19999999999999996 * randomUnit());
            modeEvents.schedule(key, clock + 10 + 10 * randomUnit());
            break;
        default:  // BaitModeNone and any unknown key only re-schedule
            break;
    }
}

// Expects the key that startMode scheduled. Normal values are computed again rather than saved at
// the start, so a setting changed while the mode ran takes effect here.
void Bait::endMode(int key) {
    const Settings& s = world.settings;
    switch (key) {
        case BaitModeBreather:
            speed = speedFactor * s.bspeed;
            break;
        case BaitModeLoop:
            loopTarget.reset();
            accel = speedFactor * s.baccel;
            break;
        case BaitModePsychedelic:
            hueRate = speedFactor * s.hue_rate;
            break;
        case BaitModeGlow:
            glowTails = false;
            break;
        case BaitModeHyper:
            restoreNormalSpeeds(*this);
            break;
        case BaitModeFaded:
            hsva.saturation = 0.8f;
            break;
        default:
            break;
    }
}
