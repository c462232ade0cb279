#pragma once

// One scene across every output, as the X11 full-screen saver spans every monitor: the scene is
// the bounding box of the outputs, in the compositor's logical coordinates, drawn at the largest
// output scale; each output shows the part of it that lies under the output. The scene is laid
// out once, at the start (the saver's view is never resized), so an output added later that
// lies outside it shows the whole scene instead, fitted into it.

#include <vector>

// A rectangle, from its top-left corner.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// An output where the compositor puts it, in logical coordinates, and its pixels per logical
// unit: a whole buffer scale, or a fractional one (1.5, say) where the compositor offers it.
struct OutputPlace {
    Rect logical;
    double scale = 1;
};

// `length` logical units in pixels at `scale`, to the nearest pixel.
int pixelsOf(int length, double scale);

struct SceneLayout {
    Rect logical;      // the outputs' bounding box
    double scale = 1;  // scene pixels per logical unit

    int pixelWidth() const { return pixelsOf(logical.width, scale); }
    int pixelHeight() const { return pixelsOf(logical.height, scale); }
};

// What one output shows: `source`, in scene pixels, drawn over `target`, in the output's buffer
// pixels; what `target` leaves out is black.
struct OutputPart {
    Rect source;
    Rect target;

    friend bool operator==(const OutputPart&, const OutputPart&) = default;
};

// The layout of `outputs`, at least one, each at least 1×1.
SceneLayout layoutOf(const std::vector<OutputPlace>& outputs);

OutputPart partOf(const SceneLayout& layout, const OutputPlace& output);
