// Scene-wide events: the World always holds exactly one pending event, and running one
// schedules the next.

#include <algorithm>
#include <cmath>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

// The two negative keys are the ends of the events with the same positive number. The Wind and
// Matrix cases put them in nextMajorMode themselves.
enum MajorMode : int {
    MajorModeNone = 0,
    MajorModeAllSwarm = 1,
    MajorModeKill = 2,
    MajorModeCreate = 3,
    MajorModeWind = 4,
    MajorModeMatrix = 5,
    MajorModeSplit = 6,
    MajorModeMerge = 7,
    MajorModeWindEnd = -4,
    MajorModeMatrixEnd = -5,
};

// A uniform whole number from a third of `gap` up to `gap`.
std::uint32_t partOf(std::uint32_t gap) {
    // For a gap of 10, t is 3 and a randomUnit of 0.5 gives 3 + 4 = 7. The added 1.0 lets the
    // result reach the gap itself; a gap of 1 or 2 can give 0.
    const std::uint32_t t = gap / 3;
    return t + static_cast<std::uint32_t>(randomUnit() * (gap - t + 1.0));
}

// followTime belongs to the current leader, so the two change together.
void reLead(Glowmite& mite, Bait* leader) {
    mite.leader = leader;
    mite.followTime = 0;
}

}  // namespace

// The successor is drawn first, 10 to 20 after now, so a case that breaks off early still leaves
// one pending. Wind and Matrix then overwrite it with their own end.
void World::startMajorMode(int key) {
    nextMajorMode = majorModeWeights.choose();
    nextMajorTime = now + 10 + 10 * randomUnit();
    const auto b = static_cast<std::uint32_t>(baits.size());
    const auto n = static_cast<std::uint32_t>(glowmites.size());
    switch (key) {
        case MajorModeAllSwarm: {
            const int mode = baitModeWeights.choose();
            if (mode < 0)
                break;
            // The order matters: old ends are cleared before startMode schedules new ones, and
            // Normal comes first because Breather and Loop decline while a swarm loops or has
            // speed 0.
            for (auto& bait : baits) {
                bait->modeEvents.clear();
                bait->startMode(BaitModeNormal);
                bait->startMode(mode);
            }
            break;
        }
        case MajorModeKill: {
            const auto minmites = static_cast<std::uint32_t>(settings.minmites);
            // Also keeps the unsigned subtraction below from wrapping. With 100 mites and a
            // minimum of 70 the gap is 30, so 10 to 30 are asked for, which cannot go below the
            // minimum.
            if (n <= minmites)
                break;
            killGlowmites(partOf(n - minmites));
            break;
        }
        case MajorModeCreate: {
            const auto maxmites = static_cast<std::uint32_t>(settings.maxmites);
            if (n >= maxmites)
                break;
            addGlowmites(partOf(maxmites - n));
            break;
        }
        case MajorModeWind:
            // The end is forced to come next, so a second Wind cannot triple the setting again
            // before it is divided back. The time drawn above stays.
            nextMajorMode = MajorModeWindEnd;
            settings.wind_speed = 3 * settings.wind_speed;
            break;
        case MajorModeMatrix: {
            matrixStart = now;
            Vec3 axis;
            // Each component becomes -1, 0 or 1.
            for (double* c : {&axis.x, &axis.y, &axis.z})
                *c = static_cast<int>(3 * randomUnit()) - 1;
            // All three being 0 gives no direction, so the y axis stands in.
            if (axis == Vec3{})
                axis = {0, 1, 0};
            const double sq = dot(axis, axis);
            // The squared length is 1, 2 or 3 here; (1, 1, 0) has 2 and becomes about (0.707,
            // 0.707, 0).
            if (sq != 1 && sq != 0) {
                const double l = std::sqrt(sq);
                axis = {axis.x / l, axis.y / l, axis.z / l};
            }
            matrixAxis = axis;
            nextMajorMode = MajorModeMatrixEnd;
            // Replaces the longer wait drawn at the top with one of 4 to 5.
            nextMajorTime = now + 4 + randomUnit();
            break;
        }
        case MajorModeSplit: {
            const std::uint32_t baitLimit =
                std::min(static_cast<std::uint32_t>(settings.maxbaits), maxBaits);
            if (b >= baitLimit || b == 0)
                break;  // no room, or no swarm to split
            // A pointer to the Bait itself, not to its slot, so it stays valid when push_back
            // moves the slots.
            Bait* source = baits[static_cast<std::size_t>(randomUnit() * b)].get();
            auto clone = std::make_unique<Bait>();
            clone->position = source->position;
            Bait* newLeader = clone.get();
            baits.push_back(std::move(clone));
            // The mean swarm size after the split; the new leader is to get between a quarter and
            // half of it. With 90 mites and 2 baits f is 30, so k is from 7 to 15. A source with
            // fewer followers gives up all it has.
            const double f = static_cast<double>(n) / (b + 1);
            const int lo = static_cast<int>(0.25 * f);
            const int hi = static_cast<int>(0.5 * f);
            int k = lo + static_cast<int>(randomUnit() * (hi - lo + 1));
            for (auto it = glowmites.begin(); it != glowmites.end() && k > 0; ++it) {
                if ((*it)->leader != source)
                    continue;
                reLead(**it, newLeader);
                --k;
            }
            break;
        }
        case MajorModeMerge: {
            // With a single Bait there is no second one to merge into.
            if (b <= static_cast<std::uint32_t>(settings.minbaits) || b < 2)
                break;
            const int a = static_cast<int>(randomUnit() * b);
            const int other = randomIntExcept(0, static_cast<int>(b) - 1, a);
            Bait* keep = baits[a].get();
            Bait* gone = baits[other].get();
            // Followers must move before the erase, which destroys the Bait they point to.
            for (auto& mite : glowmites) {
                if (mite->leader == gone)
                    reLead(*mite, keep);
            }
            baits.erase(baits.begin() + other);
            break;
        }
        case MajorModeWindEnd:
            settings.wind_speed = settings.wind_speed / 3;
            break;
        case MajorModeMatrixEnd:
            // Only the start time is reset; matrixAxis keeps its value until the next Matrix sets
            // it.
            matrixStart = -1;
            break;
        default:
            break;  // MajorModeNone and any other value only schedule
    }
}
