// Filling the World with creatures and thinning it out again.

#include <algorithm>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "world/world.h"

void World::populate() {
    now = 0;
    nextWindShift = now + 4 * settings.tail_length + 4 * settings.tail_length * randomUnit();
    startMajorMode(-1);
    const auto minmites = static_cast<std::uint32_t>(settings.minmites);
    const auto maxmites = static_cast<std::uint32_t>(settings.maxmites);
    const auto minbaits = static_cast<std::uint32_t>(settings.minbaits);
    const auto maxbaits = static_cast<std::uint32_t>(settings.maxbaits);
    const std::uint32_t mites = (minmites + maxmites) / 2;
    // At least one Bait, so that every Glowmite has a leader and nothing divides by zero.
    const std::uint32_t baitCount = std::max<std::uint32_t>((minbaits + maxbaits) / 2, 1);
    for (std::uint32_t i = 0; i < baitCount; ++i) baits.push_back(std::make_unique<Bait>());
    addGlowmites(mites);
    for (double* axis : {&windDrift.x, &windDrift.y, &windDrift.z}) {
        const bool positive = static_cast<int>(randomUnit() * 2) != 0;
        *axis = positive ? 1 : -1;
    }
    wind = windDrift * settings.wind_speed;
}

void World::addGlowmites(std::uint32_t count) {
    const auto maxmites = static_cast<std::uint32_t>(settings.maxmites);
    const auto n = static_cast<std::uint32_t>(glowmites.size());
    if (n >= maxmites || baits.empty()) return;
    if (std::uint64_t{count} + n >= maxmites) count = maxmites - n;
    const auto b = static_cast<std::uint32_t>(baits.size());
    std::uint32_t groupSize = (n + count) / (3 * b);
    if (groupSize <= 9) groupSize = 10;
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
    const auto minmites = static_cast<std::uint32_t>(settings.minmites);
    const auto n = static_cast<std::uint32_t>(glowmites.size());
    if (n <= minmites || baits.empty()) return;
    if (count >= n || n - count <= minmites) count = n - minmites;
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
