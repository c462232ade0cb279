// Filling the World with creatures and thinning it out again. The counts are 32-bit unsigned,
// so a negative setting reads as a huge one; world/limits.h bounds what such a value can ask.

#include <algorithm>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

std::uint32_t asCount(std::int32_t setting) {
    return static_cast<std::uint32_t>(setting);
}

}  // namespace

void World::populate() {
    now = 0;
    nextWindShift = now + 4 * settings.tail_length + 4 * settings.tail_length * randomUnit();
    startMajorMode(-1);
    // The sums wrap around as unsigned 32-bit numbers do.
    const std::uint32_t mites = (asCount(settings.minmites) + asCount(settings.maxmites)) / 2;
    const std::uint32_t wantedBaits = (asCount(settings.minbaits) + asCount(settings.maxbaits)) / 2;
    // At least one Bait, so that every Glowmite has a leader and nothing divides by zero.
    const std::uint32_t baitCount = std::clamp<std::uint32_t>(wantedBaits, 1, maxBaits);
    for (std::uint32_t i = 0; i < baitCount; ++i)
        baits.push_back(std::make_unique<Bait>());
    addGlowmites(mites);
    for (double* axis : {&windDrift.x, &windDrift.y, &windDrift.z}) {
        const bool positive = static_cast<int>(randomUnit() * 2) != 0;
        *axis = positive ? 1 : -1;
    }
    wind = windDrift * settings.wind_speed;
}

void World::addGlowmites(std::uint32_t count) {
    const std::uint32_t limit = std::min(asCount(settings.maxmites), maxGlowmites);
    const auto n = static_cast<std::uint32_t>(glowmites.size());
    if (n >= limit || baits.empty())
        return;
    // In 64 bits, so that a huge count cannot wrap past the limit.
    if (std::uint64_t{count} + n >= limit)
        count = limit - n;
    // Fading Tails normally finish within tail_length; with a huge tail_length they never
    // would, so beyond the Glowmite ceiling the oldest make room for the new Glowmites' Tails.
    // The ceiling, not maxmites: below it fading Tails keep their whole life.
    const std::size_t tailRoom = maxGlowmites - (n + count);
    if (fadingTails.size() > tailRoom)
        fadingTails.erase(fadingTails.begin(), fadingTails.end() - tailRoom);
    const auto b = static_cast<std::uint32_t>(baits.size());
    std::uint32_t groupSize = (n + count) / (3 * b);
    if (groupSize <= 9)
        groupSize = 10;
    glowmites.reserve(n + count);
    Vec3 centre;
    Bait* leader = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i % groupSize == 0) {
            const double lo = -2 * sceneBounds.x;
            const double range = 4 * sceneBounds.x;
            centre.x = lo + randomUnit() * range;
            centre.y = lo + randomUnit() * range;
            centre.z = lo + randomUnit() * range;
            leader = baits[static_cast<std::size_t>(randomUnit() * b)].get();
        }
        glowmites.push_back(std::make_unique<Glowmite>(leader, centre, sceneBounds.z / 3));
    }
}

void World::killGlowmites(std::uint32_t count) {
    const std::uint32_t minmites = asCount(settings.minmites);
    const auto n = static_cast<std::uint32_t>(glowmites.size());
    if (n <= minmites || baits.empty())
        return;
    // count >= n first: n - count would wrap around and let the list fall below minmites.
    if (count >= n || n - count <= minmites)
        count = n - minmites;
    const Bait* victim = baits[static_cast<std::size_t>(randomUnit() * baits.size())].get();
    // One pass: the victim's earliest followers are deleted in list order (their Tails reach
    // fadingTails in that order) and the others close up.
    std::size_t kept = 0;
    for (auto& mite : glowmites) {
        if (count > 0 && mite->leader == victim) {
            mite.reset();
            --count;
        } else {
            glowmites[kept++].swap(mite);
        }
    }
    glowmites.resize(kept);
}
