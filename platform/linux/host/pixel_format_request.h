#pragma once

// What a program asks of a pixel format, as the hosts match it against their frame-buffer
// configurations.

#include "platform/window.h"

struct PixelFormatRequest {
    bool doubleBuffer = false;
    int colorBits = 0;  // red + green + blue
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int accumBits = 0;
};

// What the saver draws with: double-buffered RGBA with 24 colour bits.
inline constexpr PixelFormatRequest saverPixelFormat{.doubleBuffer = true, .colorBits = 24};

PixelFormatRequest requestOf(const PIXELFORMATDESCRIPTOR& descriptor);
