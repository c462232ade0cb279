#include "world/world.h"

#include <limits>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"

World world;
Vec3 sceneBounds;

World::World() {
    setDefaults();
}

World::~World() {
    deleteCreatures();
}

void World::deleteCreatures() {
    // Baits go first; the Glowmites are not updated in between, so their dangling leaders are
    // never read. Each Glowmite hands its Tail to fadingTails as it goes, which must still exist.
    for (auto& bait : baits)
        bait.reset();
    baits.clear();
    for (auto& mite : glowmites)
        mite.reset();
    glowmites.clear();
    fadingTails.clear();
}

void World::reset() {
    deleteCreatures();
    cameraPosition = {};
    cameraAngle = 0;
    cameraAxis = {};
    now = 0;
    wind = {};
    windDrift = {};
    nextWindShift = 0;
    nextMajorMode = 0;
    nextMajorTime = 0;
    matrixStart = -1;
    matrixAxis = {};
    keptTailSamples = {};
    drawableTailSeconds = std::numeric_limits<double>::infinity();
    tailsCutToDrawable = false;
    tailSampleLimit = maxTailSamples;
    tailAgeLimit = noTailAgeLimit;
    subStepUpdates = 0;
    majorModeWeights.clear();
    baitModeWeights.clear();
    setDefaults();
}

void World::setDefaults() {
    setDefaultWeights(baitModeWeights, majorModeWeights);
    settings = Settings{};
}
