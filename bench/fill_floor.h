#pragma once

// The floor for filling: how many fragments a frame of the World makes, counted by the
// rasteriser itself (the least time for that many is fillFragments, bench/viewport_quads.h).

#include <cstdint>

// The fragments world.draw() makes under the current matrices and viewport (an occlusion
// query, which OSMesa offers). Throws std::runtime_error when the context has no queries.
std::uint64_t fragmentsOfWorldDraw();
