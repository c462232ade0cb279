#pragma once

#include <array>
#include <vector>

#include "support/feedback.h"

// The six vertices of one GL_QUAD_STRIP of two quads, in the order they were sent.
using QuadStrip = std::array<FeedbackVertex, 6>;

// Rebuilds six-vertex quad strips from what feedback mode reports of them. Mesa reports each
// quad (v0, v1, v3, v2) of a strip as the two triangles (v2, v0, v3) and (v0, v1, v3), so one
// strip arrives as four triangles. Throws when the polygons do not follow that pattern.
std::vector<QuadStrip> quadStrips(const std::vector<FeedbackPolygon>& polygons);
