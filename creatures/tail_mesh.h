#pragma once

// Tails' ribbons as OpenGL draws them: six vertices per segment between neighbouring samples,
// each segment two quads (transparent left edge to the opaque centre line, centre line to
// transparent right edge), drawn as indexed triangles from client arrays. A segment whose
// centre line is transparent too is left out: under the additive blend it adds nothing.

#include <cstddef>
#include <vector>

class Tail;

struct TailMesh {
    // Single precision, as OpenGL turns the coordinates computed in double into before drawing.
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> colours;    // red, green, blue, alpha per vertex
    std::size_t segments = 0;
};

// The most segments one mesh draws, so that its vertices are counted in 16 bits; more than
// any one Tail holds.
inline constexpr std::size_t maxMeshSegments = 65'536 / 6;

// Whether `mesh` has room for every segment of `tail`.
bool tailMeshHasRoom(const TailMesh& mesh, const Tail& tail);

// Adds the Tail's segments to `mesh`, from the current Settings and wind, after those it
// holds; needs room for them. The arrays only grow, so a mesh reused from frame to frame
// allocates only when it holds more than before.
void appendTailMesh(const Tail& tail, TailMesh& mesh);

// Draws the mesh in one call under the current matrices; leaves the client arrays disabled.
void drawTailMesh(const TailMesh& mesh);
