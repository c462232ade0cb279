/*
 * Creates an RGBA OSMesa context with a 16-bit depth buffer and makes it current on pixels_, which
 * Mesa draws into directly, so that vector must keep its storage while the context lives.
 */
#include "support/offscreen_gl.h"

#include <stdexcept>

OffscreenGL::OffscreenGL(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4) {
    context_ = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!context_) throw std::runtime_error("OSMesaCreateContextExt failed");
    if (!OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_BYTE, width, height))
        throw std::runtime_error("OSMesaMakeCurrent failed");
}

OffscreenGL::~OffscreenGL() { OSMesaDestroyContext(context_); }
