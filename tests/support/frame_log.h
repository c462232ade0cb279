#pragma once

// The frame probe's log (see frame_probe.c): one line for each buffer the saver handed the
// compositor.

#include <array>
#include <optional>
#include <string>
#include <vector>

struct ShownFrame {
    std::string surface;  // the EGL surface's address
    int width = 0, height = 0;
    // The part of the scene copied there (x, y, width, height, rows from the bottom); none when
    // the scene was drawn on the surface itself.
    std::optional<std::array<int, 4>> part;
};

// The frames logged at `path` so far.
std::vector<ShownFrame> readFrameLog(const std::string& path);
