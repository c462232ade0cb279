#pragma once

// Pictures as compositors' screenshot tools hand them over: grim's binary PPM, the tests' bus
// tool's PAM with alpha, and the PNG that weston's screenshooter writes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/screenshot.h"

struct CompositorPicture {
    Screenshot shot;
    std::vector<std::uint8_t> alpha;  // one a pixel; 255 where the picture has none
};

// A binary PPM (P6) or a PAM (P7) with RGB_ALPHA tuples, both with maxval 255.
CompositorPicture parseNetpbm(const std::string& data);
// A PNG file, with its alpha as the compositor left it: the screen's own pixels, not blended.
CompositorPicture readPng(const std::string& path);
// What weston's screenshooter takes of the whole screen, run in the empty folder `folder` by
// `command`, which gives the argv that runs a program in the compositor's session.
CompositorPicture westonScreenshot(
    const std::string& folder,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& command);
