#pragma once

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

// A real OpenGL context without any window: Mesa's OSMesa rendering into memory.
class OffscreenGL {
public:
    OffscreenGL(int width, int height);
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA bytes, bottom row first, as OpenGL leaves them.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    OSMesaContext context_;
};
