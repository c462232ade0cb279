#pragma once

// A Tail's ribbon as OpenGL draws it: six vertices per segment between neighbouring samples,
// each segment two quads (transparent left edge to the opaque centre line, centre line to
// transparent right edge), drawn as indexed triangles from client arrays in one call.

#include <cstddef>
#include <vector>

class Tail;

struct TailMesh {
    std::vector<double> positions;  // x, y, z per vertex
    std::vector<float> colours;     // red, green, blue, alpha per vertex
    std::size_t segments = 0;
};

// Fills `mesh` from the Tail's samples and the current Settings and wind. The arrays only
// grow, so a mesh reused from frame to frame allocates only for a Tail longer than before.
void buildTailMesh(const Tail& tail, TailMesh& mesh);

// Draws the mesh under the current matrices; leaves the client arrays disabled.
void drawTailMesh(const TailMesh& mesh);
