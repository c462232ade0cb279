#pragma once

// An OpenGL context without any window: Mesa's OSMesa, rendering into memory that can be read
// back as pixels.

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

#include "tools/png_file.h"

class OffscreenFrame {
  public:
    // Creates the context and makes it current; throws std::runtime_error when Mesa refuses.
    OffscreenFrame(int width, int height);
    ~OffscreenFrame();
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA bytes, bottom row first, as OpenGL leaves them once rendering has finished.
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    // The frame as an image: rows flipped to top first, alpha dropped.
    RgbImage image() const;

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
    OSMesaContext context_;
};
