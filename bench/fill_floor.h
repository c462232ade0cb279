#pragma once

// The floor for filling: how many fragments a frame of the World makes, counted by the
// rasteriser itself, and the least time it needs for that many fragments with the scene's
// blending, in triangles as large as the viewport.

#include <cstdint>

// The fragments world.draw() makes under the current matrices and viewport (an occlusion
// query, which OSMesa offers). Throws std::runtime_error when the context has no queries.
std::uint64_t fragmentsOfWorldDraw();

// Draws `fragments` fragments as viewport-filling quads, each two triangles, with the current
// blending; the matrices are left as they were.
void fillFragments(std::uint64_t fragments);
