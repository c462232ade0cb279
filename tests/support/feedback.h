#pragma once

#include <functional>
#include <vector>

// What GL feedback mode reports of a drawing: every polygon (triangle or quad) after
// transformation, with its vertices' colours.
struct FeedbackVertex {
    double x, y, z;
    float red, green, blue, alpha;
};

using FeedbackPolygon = std::vector<FeedbackVertex>;

// Runs `draw` in feedback mode under the current matrices; vertices come back in window
// coordinates. Needs a current context.
std::vector<FeedbackPolygon> captureWindowFeedback(const std::function<void()>& draw);

// Runs `draw` with a projection that maps object coordinates one to one onto window
// coordinates (within +-2048 on every axis), and returns the vertices in object coordinates.
// The model-view matrix starts as the identity.
std::vector<FeedbackPolygon> captureObjectFeedback(const std::function<void()>& draw);
