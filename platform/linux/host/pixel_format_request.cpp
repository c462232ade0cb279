/*
 * Reduces a Win32 pixel format descriptor to the fields hosts match on, turning the double-buffer
 * flag bit into a bool and copying bit counts unchanged.
 */
#include "platform/linux/host/pixel_format_request.h"

PixelFormatRequest requestOf(const PIXELFORMATDESCRIPTOR& descriptor) {
    return {
        .doubleBuffer = (descriptor.dwFlags & PFD_DOUBLEBUFFER) != 0,
        .colorBits = descriptor.cColorBits,
        .alphaBits = descriptor.cAlphaBits,
        .depthBits = descriptor.cDepthBits,
        .stencilBits = descriptor.cStencilBits,
        .accumBits = descriptor.cAccumBits,
    };
}
