/*
 * Sets up the global World for tests without a window and reads it back in two forms: a list of
 * faults in words, and a snapshot that compares by value. Both readers walk the Baits, the
 * Glowmites with their Tails, and the fading Tails, and change nothing.
 */
#include "support/scene.h"

#include <algorithm>
#include <cmath>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gives world.baits.size() when the pointer is not among the live Baits. It compares addresses
// only, so a leader that no longer exists is not dereferenced.
std::size_t baitIndex(const Bait* bait) {
    const auto it = std::find_if(world.baits.begin(), world.baits.end(),
                                 [&](const auto& b) { return b.get() == bait; });
    return static_cast<std::size_t>(it - world.baits.begin());
}

void checkTail(const Tail& tail, const std::string& whose, std::vector<std::string>& faults) {
    if (tail.points.size() > maxTailSamples)
        faults.push_back(whose + " holds " + std::to_string(tail.points.size()) + " samples");
    for (const TailPoint& p : tail.points) {
        if (!finite(p.position)) {
            faults.push_back(whose + " has a sample that is not finite");
            // One fault per Tail is enough; a spoilt Tail could otherwise add a line for each
            // sample.
            return;
        }
    }
}

}  // namespace

void useBoundsOf800x600() {
    // The width follows the aspect ratio: 800 * 80.0 / 600 is about 106.67. The 80.0 keeps the
    // division from being done in integers.
    sceneBounds = {800 * 80.0 / 600, 80, 50};
}

void populateScene(unsigned seed) {
    useBoundsOf800x600();
    seedRandom(seed);
    world.populate();
}

std::vector<std::string> sceneFaults() {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < world.baits.size(); ++i) {
        if (!finite(world.baits[i]->position) || !finite(world.baits[i]->velocity))
            faults.push_back("Bait " + std::to_string(i) + " is not finite");
    }
    for (std::size_t i = 0; i < world.glowmites.size(); ++i) {
        const Glowmite& mite = *world.glowmites[i];
        const std::string name = "Glowmite " + std::to_string(i);
        if (!finite(mite.position) || !finite(mite.velocity))
            faults.push_back(name + " is not finite");
        // An index equal to the size means that the leader was not found.
        if (baitIndex(mite.leader) == world.baits.size())
            faults.push_back(name + " follows no live Bait");
        checkTail(*mite.tail, name + "'s Tail", faults);
    }
    for (std::size_t i = 0; i < world.fadingTails.size(); ++i)
        checkTail(*world.fadingTails[i], "fading Tail " + std::to_string(i), faults);
    return faults;
}

SceneState sceneState() {
    // The values are given by position, so they must follow the field order of SceneState; the
    // three empty lists are filled below.
    SceneState s{
        world.now, world.wind, world.windDrift, world.nextWindShift, world.settings.wind_speed, {},
        {},        {}};
    for (const auto& b : world.baits) {
        s.baits.push_back({b->position, b->velocity, b->acceleration, b->clock, b->speed, b->accel,
                           b->followerSpeed, b->followerAccel, b->hueRate, b->nextMode,
                           b->nextModeTime, b->modeEvents.entries().size(), b->loopTarget,
                           b->glowTails, b->hsva});
    }
    for (const auto& m : world.glowmites) {
        // The leader is kept as an index, not as a pointer, so snapshots of two separately
        // populated scenes can be equal.
        s.glowmites.push_back({baitIndex(m->leader), m->position, m->velocity, m->followTime,
                               m->tail->points.size(), m->rgba});
    }
    for (const auto& t : world.fadingTails) {
        std::vector<Vec3> samples;
        for (const TailPoint& p : t->points)
            samples.push_back(p.position);
        s.fadingTailSamples.push_back(samples);
    }
    return s;
}
