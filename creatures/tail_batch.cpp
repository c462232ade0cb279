#include "creatures/tail_batch.h"

#include "creatures/tail_mesh.h"

namespace {

TailBatch* current = nullptr;

// Kept from frame to frame, so that drawing allocates only for more segments than before.
TailMesh& sharedMesh() {
    static TailMesh mesh;
    return mesh;
}

}  // namespace

TailBatch::TailBatch() {
    current = this;
    sharedMesh().segments = 0;
}

TailBatch::~TailBatch() {
    drawTailMesh(sharedMesh());
    sharedMesh().segments = 0;
    current = nullptr;
}

TailBatch* TailBatch::open() {
    return current;
}

void TailBatch::add(const Tail& tail) {
    TailMesh& mesh = sharedMesh();
    if (!tailMeshHasRoom(mesh, tail)) {
        drawTailMesh(mesh);
        mesh.segments = 0;
    }
    appendTailMesh(tail, mesh);
}
