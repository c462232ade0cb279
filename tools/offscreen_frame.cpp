/*
 * Sets up a Mesa context that draws straight into a byte vector owned by the object, and turns
 * those bytes into an RGB image on request. The constructor leaves the context current, so later
 * OpenGL calls on that thread land in the vector. Mesa keeps a pointer to it, so it must not be
 * resized.
 */
#include "tools/offscreen_frame.h"

#include <stdexcept>

OffscreenFrame::OffscreenFrame(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4) {
    // Colour only, like the saver's pixel format: no depth, stencil or accumulation buffer.
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (!context_)
        throw std::runtime_error("Mesa cannot create an offscreen OpenGL context");
    if (!OSMesaMakeCurrent(context_, rgba_.data(), GL_UNSIGNED_BYTE, width, height)) {
        // A destructor does not run after its constructor throws, so the context is released here.
        OSMesaDestroyContext(context_);
        throw std::runtime_error("Mesa cannot render a frame of this size");
    }
}

OffscreenFrame::~OffscreenFrame() {
    // Mesa may crash destroying a context whose drawing has not finished.
    glFinish();
    OSMesaDestroyContext(context_);
}

RgbImage OffscreenFrame::image() const {
    RgbImage image{width_, height_, std::vector<std::uint8_t>(rgba_.size() / 4 * 3)};
    const auto w = static_cast<std::size_t>(width_);
    for (std::size_t row = 0; row < static_cast<std::size_t>(height_); ++row) {
        // At height 360, output row 0 reads buffer row 359, the topmost.
        const std::uint8_t* from = &rgba_[(static_cast<std::size_t>(height_) - 1 - row) * w * 4];
        std::uint8_t* to = &image.rgb[row * w * 3];
        for (std::size_t x = 0; x < w; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
    return image;
}
