/*
 * Builds the triangles of the World's Tails once for repeated drawing, and also draws the live
 * Tails, both through one walk that fixes their order.
 */
#include "bench/tail_floor.h"

#include "creatures/glowmite.h"
#include "creatures/tail.h"
#include "creatures/tail_batch.h"
#include "world/world.h"

namespace {

template <typename Visit>
void forEachTail(Visit visit) {
    for (const auto& mite : world.glowmites)
        visit(*mite->tail);
    for (const auto& tail : world.fadingTails)
        visit(*tail);
}

}  // namespace

TailFloor TailFloor::capture() {
    TailFloor floor;
    // The loop looks at back() before adding anything, so one empty mesh must already exist.
    floor.meshes_.emplace_back();
    forEachTail([&](const Tail& tail) {
        if (!tailMeshHasRoom(floor.meshes_.back(), tail))
            floor.meshes_.emplace_back();
        appendTailMesh(tail, floor.meshes_.back());
    });
    return floor;
}

void TailFloor::draw() const {
    for (const TailMesh& mesh : meshes_)
        drawTailMesh(mesh);
}

void drawWorldTails() {
    const TailBatch tails;
    forEachTail([](Tail& tail) { tail.draw(); });
}
