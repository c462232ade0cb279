#include "bench/tail_floor.h"

#include "creatures/glowmite.h"
#include "creatures/tail.h"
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
    forEachTail([&](const Tail& tail) {
        TailMesh mesh;
        buildTailMesh(tail, mesh);
        floor.meshes_.push_back(std::move(mesh));
    });
    return floor;
}

void TailFloor::draw() const {
    for (const TailMesh& mesh : meshes_)
        drawTailMesh(mesh);
}

void drawWorldTails() {
    forEachTail([](Tail& tail) { tail.draw(); });
}
