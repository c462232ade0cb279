#include "creatures/tail.h"

#include <algorithm>

#include "creatures/bait.h"
#include "creatures/glowmite.h"
#include "creatures/tail_batch.h"
#include "util/prefetch.h"
#include "world/world.h"

bool Tail::update(double dt) {
    // Copied once: the stores into the samples below could otherwise alias them.
    const double length = world.settings.tail_length;
    const Vec3 wind = world.wind;
    const double oldest = std::min(length, world.tailAgeLimit);
    while (!points.empty() && points.back().age >= oldest)
        points.pop_back();
    // Within the World's limit of samples per Tail, room for the new one included; the oldest
    // go first.
    const std::size_t most = owner ? world.tailSampleLimit - 1 : world.tailSampleLimit;
    while (points.size() > most)
        points.pop_back();
    for (const auto run : points.runs()) {
        for (TailPoint& p : run) {
            p.age += dt;
            const double t = p.age / length;
            p.position += wind * (t * t);
        }
    }
    if (!owner)
        return points.empty();
    points.push_front({owner->position, owner->rgba, 0, owner->leader->glowTails});
    return false;
}

void Tail::prefetch() const {
    // The oldest sample, for the expiry, and the first samples from the newest on; after a
    // few kilobytes the processor's own prefetcher keeps up with the walk.
    constexpr std::size_t aheadBytes = 4096;
    if (points.empty())
        return;
    ::prefetch(&points.back(), sizeof(TailPoint));
    const auto newest = points.runs()[0];
    ::prefetch(newest.data(), std::min(newest.size_bytes(), aheadBytes));
}

void Tail::draw() {
    // Into the frame's batch when one is open; otherwise at once.
    if (TailBatch* batch = TailBatch::open()) {
        batch->add(*this);
        return;
    }
    TailBatch alone;
    alone.add(*this);
}
