#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t red, green, blue;
};

// What a window shows on the X server, as xwd reads it.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    // Pixels a compositor would blend with what lies below (pictures with alpha only).
    int translucentPixels = 0;

    // Pixels bright and coloured, as the scene's glow is, unlike black, grey or white.
    int litColouredPixels() const;
    // Pixels bright enough to be light, coloured or white.
    int litPixels() const;
    // Pixels of pure black, as the scene is where it has no light.
    int blackPixels() const;
};

// Takes a picture of `window` on `display` (":N") with xwd; throws when xwd fails.
Screenshot takeScreenshot(const std::string& display, unsigned long window);
