// Pixel formats, rendering contexts and buffer swaps of the saver window, over GLX.

#include <optional>

#include "platform/linux/x11/pixel_formats.h"
#include "platform/linux/x11/x11_window.h"

namespace {

struct WindowVisual {
    int screen;
    VisualID visual;
};

// Empty when the server can't report the window's attributes; the callers then fail with format 0
// or false.
std::optional<WindowVisual> visualOf(const X11Window& window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(window.display, window.window, &attributes))
        return std::nullopt;
    return WindowVisual{XScreenNumberOfScreen(attributes.screen),
                        XVisualIDFromVisual(attributes.visual)};
}

// Owns the GLX context and destroys it with itself, but only borrows the display, which must
// therefore stay open longer.
struct GlxContext final : GLContextHandle {
    GlxContext(Display* d, GLXContext c) : display(d), context(c) {}
    ~GlxContext() override { glXDestroyContext(display, context); }

    bool makeCurrent(WindowHandle& window) override {
        // The cast is unchecked, so the window passed in must be an X11Window.
        const auto& x11 = static_cast<X11Window&>(window);
        return glXMakeCurrent(x11.display, x11.window, context);
    }
    bool release() override { return glXMakeCurrent(display, None, nullptr); }

    Display* display;
    GLXContext context;
};

}  // namespace

int X11Window::choosePixelFormat(const PixelFormatRequest& request) {
    const auto visual = visualOf(*this);
    if (!visual)
        return 0;
    return closestPixelFormat(display, visual->screen, visual->visual, request);
}

bool X11Window::setPixelFormat(int format) {
    const auto visual = visualOf(*this);
    if (!visual)
        return false;
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    const GLXFBConfig config = ::pixelFormatConfig(display, visual->screen, format);
    int configVisual = 0;
    // glXGetFBConfigAttrib returns 0 on success, so a nonzero result counts as failure. A
    // configuration of another visual is refused because a window keeps the visual it was created
    // with.
    if (!config || glXGetFBConfigAttrib(display, config, GLX_VISUAL_ID, &configVisual) ||
        static_cast<VisualID>(configVisual) != visual->visual)
        return false;
    pixelFormatConfig = config;
    return true;
}

bool X11Window::swapBuffers() {
    glXSwapBuffers(display, window);
    return true;
}

GLContextHandle* X11Window::createContext() {
    // setPixelFormat must have succeeded first, since it stores the configuration used here.
    if (!pixelFormatConfig)
        return nullptr;
    // The context shares no objects with another one, and True asks for direct rendering.
    const GLXContext context =
        glXCreateNewContext(display, pixelFormatConfig, GLX_RGBA_TYPE, nullptr, True);
    if (!context)
        return nullptr;
    return new GlxContext(display, context);
}
