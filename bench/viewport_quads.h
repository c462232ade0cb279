#pragma once

// A given number of fragments drawn as quads as large as the viewport: the least the rasteriser
// can spend on that many fragments, with whatever blending is set.

#include <cstdint>

// Draws `fragments` fragments as viewport-filling quads, each two triangles, with the current
// blending; the matrices are left as they were.
void fillFragments(std::uint64_t fragments);
