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

// How many of `tail`'s samples, oldest last, are younger than `length`, at most `most`.
std::size_t samplesYoungerThan(const Tail& tail, double length, std::size_t most) {
    std::size_t kept = tail.points.size();
    while (kept > 0 && tail.points[kept - 1].age >= length)
        --kept;
    return std::min(kept, most);
}

// Room for the new sample a Tail with an owner takes.
std::size_t mostKept(const Tail& tail) {
    return tail.owner ? maxTailSamples - 1 : maxTailSamples;
}

}  // namespace

void KeptTailSamples::add(const Tail& tail, double length) {
    const std::size_t kept = samplesYoungerThan(tail, length, mostKept(tail));
    if (kept == 0)
        return;
    samples += kept;
    seconds += tail.points[kept - 1].age;
    ++tails;
}

void World::limitTails(double dt) {
    tailSampleLimit = maxTailSamples;
    tailAgeLimit = noTailAgeLimit;
    // What the Tails would hold after this sub-step: what they keep, a new sample in each one
    // with an owner, and dt more of age in each that keeps any. Counted in the latest normal
    // sub-step; the Tails an event has added since hold nothing yet.
    const KeptTailSamples& kept = keptTailSamples;
    const double secondsBudget = std::min(maxSecondsInAllTails, drawableTailSeconds);
    if (kept.samples + glowmites.size() <= maxSamplesInAllTails &&
        kept.seconds + dt * static_cast<double>(kept.tails) <= secondsBudget)
        return;

    // Over a budget: the same for each Tail, to find the level the longest are cut to.
    tailSampleGrowth_.clear();
    tailSecondGrowth_.clear();
    const auto grow = [&](const Tail& tail) {
        const std::size_t samples = samplesYoungerThan(tail, settings.tail_length, mostKept(tail));
        tailSampleGrowth_.push_back(static_cast<double>(samples + (tail.owner ? 1 : 0)));
        tailSecondGrowth_.push_back(samples > 0 ? tail.points[samples - 1].age + dt : 0);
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
    // level after the sub-step; but never below dt, so that a Tail with an owner keeps its
    // newest sample beside the new one and still draws.
    if (sum(tailSecondGrowth_) > secondsBudget) {
        tailAgeLimit = std::max(levelWithin(tailSecondGrowth_, secondsBudget) - dt, dt);
        tailsCutToDrawable = tailsCutToDrawable || drawableTailSeconds < maxSecondsInAllTails;
    }
}
