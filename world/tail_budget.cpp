// The Tails' part of the frame budget. Each Tail holds what tail_length and maxTailSamples let
// it hold until all Tails together would pass a budget; only then are Tails cut, the longest
// first, each down to one common level, so that a scene within its budgets is the scene its
// settings describe.

#include <algorithm>
#include <numeric>

#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "world/limits.h"
#include "world/world.h"

namespace {

// The level at which `values`, each cut to at most it, sum to `budget`, for values that sum to
// more: the largest are cut first. Found from the sorted values in one pass; sorts `values`.
double levelWithin(std::vector<double>& values, double budget) {
    std::sort(values.begin(), values.end());
    double below = 0;  // the sum of the values under the level
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double level = (budget - below) / static_cast<double>(values.size() - i);
        if (level <= values[i])
            return level;
        below += values[i];
    }
    return values.back();
}

struct TailGrowth {
    std::size_t samples;
    double seconds;
};

// What `tail` holds after an update of `dt` that no budget cuts: its samples younger than
// `length`, the newest of maxTailSamples when it has more, a new one while it has an owner,
// and its oldest sample aged by dt.
TailGrowth growthOf(const Tail& tail, double length, double dt) {
    std::size_t kept = tail.points.size();
    while (kept > 0 && tail.points[kept - 1].age >= length)
        --kept;
    const std::size_t added = tail.owner ? 1 : 0;
    kept = std::min(kept, maxTailSamples - added);
    return {kept + added, kept > 0 ? tail.points[kept - 1].age + dt : 0};
}

}  // namespace

void World::limitTails(double dt) {
    tailSampleLimit = maxTailSamples;
    tailAgeLimit = noTailAgeLimit;
    // The most a sub-step adds: a sample to each owned Tail, and dt to every Tail's seconds.
    // Well within both budgets, as normal scenes are, nothing more is needed.
    const auto tails = static_cast<double>(glowmites.size() + fadingTails.size());
    if (tailSamples + glowmites.size() <= maxSamplesInAllTails &&
        tailSeconds + dt * tails <= tailSecondsBudget)
        return;

    tailSampleGrowth_.clear();
    tailSecondGrowth_.clear();
    const auto grow = [&](const Tail& tail) {
        const TailGrowth growth = growthOf(tail, settings.tail_length, dt);
        tailSampleGrowth_.push_back(static_cast<double>(growth.samples));
        tailSecondGrowth_.push_back(growth.seconds);
    };
    for (const auto& mite : glowmites)
        grow(*mite->tail);
    for (const auto& tail : fadingTails)
        grow(*tail);

    const auto sum = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0);
    };
    if (sum(tailSampleGrowth_) > static_cast<double>(maxSamplesInAllTails)) {
        const double level =
            levelWithin(tailSampleGrowth_, static_cast<double>(maxSamplesInAllTails));
        // Two samples at least, so that every Tail still draws.
        tailSampleLimit = std::max<std::size_t>(static_cast<std::size_t>(level), 2);
    }
    // A Tail's samples go at the limit before they age by dt, so its oldest stays below the
    // level after the sub-step.
    if (sum(tailSecondGrowth_) > tailSecondsBudget)
        tailAgeLimit = levelWithin(tailSecondGrowth_, tailSecondsBudget) - dt;
}
