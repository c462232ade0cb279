/*
 * Turns the outputs' places into one scene and works out which part of it each output shows.
 * layoutOf comes first, as partOf measures against its result; both are plain arithmetic and keep
 * no state. Logical lengths become pixels through pixelsOf alone, so sizes worked out in different
 * places agree.
 */
#include "platform/linux/wayland/output_layout.h"

#include <algorithm>
#include <cmath>

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

// Each edge to its nearest pixel, so that neighbouring rectangles still meet.
Rect scaled(const Rect& r, double scale) {
    // Both edges are rounded and the width is their difference: at scale 1.5, x 0 and width 101
    // end at pixel 152, which is where a neighbour at x 101 begins.
    const int left = pixelsOf(r.x, scale), top = pixelsOf(r.y, scale);
    return {left, top, pixelsOf(r.x + r.width, scale) - left,
            pixelsOf(r.y + r.height, scale) - top};
}

// The largest rectangle of the scene's shape that fits in `width`×`height`, centred.
Rect fitted(int sceneWidth, int sceneHeight, int width, int height) {
    // Cross products compare the two shapes without dividing. A 3840×1080 scene on a 1920×1080
    // output gives 2073600 against 4147200, so the width is kept, the height becomes 540 and the
    // picture starts at y 270.
    const long wide = static_cast<long>(width) * sceneHeight;
    const long tall = static_cast<long>(height) * sceneWidth;
    int w = width, h = height;
    if (wide > tall)
        w = static_cast<int>(tall / sceneHeight);
    else
        h = static_cast<int>(wide / sceneWidth);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace

int pixelsOf(int length, double scale) {
    return static_cast<int>(std::lround(length * scale));
}

SceneLayout layoutOf(const std::vector<OutputPlace>& outputs) {
    SceneLayout layout;
    // Starts from a real output's corner: starting from 0,0 would stretch the box when the outputs
    // all lie away from the origin.
    int left = outputs.front().logical.x, top = outputs.front().logical.y;
    int right = left, bottom = top;
    for (const OutputPlace& output : outputs) {
        left = std::min(left, output.logical.x);
        top = std::min(top, output.logical.y);
        right = std::max(right, output.logical.x + output.logical.width);
        bottom = std::max(bottom, output.logical.y + output.logical.height);
        layout.scale = std::max(layout.scale, output.scale);
    }
    layout.logical = {left, top, right - left, bottom - top};
    return layout;
}

OutputPart partOf(const SceneLayout& layout, const OutputPlace& output) {
    const int outputWidth = pixelsOf(output.logical.width, output.scale);
    const int outputHeight = pixelsOf(output.logical.height, output.scale);
    const Rect shared = intersection(layout.logical, output.logical);
    if (shared.width == 0) {
        return {{0, 0, layout.pixelWidth(), layout.pixelHeight()},
                fitted(layout.pixelWidth(), layout.pixelHeight(), outputWidth, outputHeight)};
    }
    // The shared area is measured once from the scene's corner and once from the output's, each at
    // its own scale: a 1920-wide output at scale 1, in a scene at scale 2, shows 3840 scene pixels
    // over 1920 of its own.
    Rect inScene = shared;
    inScene.x -= layout.logical.x;
    inScene.y -= layout.logical.y;
    Rect onOutput = shared;
    onOutput.x -= output.logical.x;
    onOutput.y -= output.logical.y;
    return {scaled(inScene, layout.scale), scaled(onOutput, output.scale)};
}
