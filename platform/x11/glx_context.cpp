// Pixel formats, rendering contexts and buffer swaps of the saver window, over GLX.

#include "platform/x11/pixel_formats.h"
#include "platform/x11/x11_window.h"

namespace {

struct WindowVisual {
    int screen;
    VisualID visual;
};

// Asks the X server for the window's screen and visual, which the pixel-format functions need; on
// failure result is left untouched.
bool visualOf(const WindowHandle& window, WindowVisual& result) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(window.display, window.window, &attributes))
        return false;
    result = {XScreenNumberOfScreen(attributes.screen), XVisualIDFromVisual(attributes.visual)};
    return true;
}

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    WindowVisual visual;
    if (!dc || !descriptor || !visualOf(*dc->window, visual))
        return 0;
    if (descriptor->iPixelType != PFD_TYPE_RGBA || !(descriptor->dwFlags & PFD_SUPPORT_OPENGL))
        return 0;
    return closestPixelFormat(dc->window->display, visual.screen, visual.visual,
                              requestOf(*descriptor));
}

// Needs a format whose visual equals the window's own, and records it together with its GLX config
// for wglCreateContext. Nothing is stored on failure, so a later call can try another format.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    WindowVisual visual;
    if (!dc || !visualOf(*dc->window, visual))
        return FALSE;
    WindowHandle& window = *dc->window;
    // As on Windows, a window's pixel format is set once.
    if (window.pixelFormat)
        return window.pixelFormat == format;
    const GLXFBConfig config = pixelFormatConfig(window.display, visual.screen, format);
    int configVisual = 0;
    // glXGetFBConfigAttrib returns 0 (Success) when it works, so a non-zero result counts as
    // failure. The null test comes first to keep a missing config out of the call.
    if (!config || glXGetFBConfigAttrib(window.display, config, GLX_VISUAL_ID, &configVisual) ||
        static_cast<VisualID>(configVisual) != visual.visual)
        return FALSE;
    window.pixelFormat = format;
    window.pixelFormatConfig = config;
    return TRUE;
}

BOOL SwapBuffers(HDC dc) {
    if (!dc)
        return FALSE;
    glXSwapBuffers(dc->window->display, dc->window->window);
    return TRUE;
}

// Works only after SetPixelFormat has stored a config. The handle keeps the display, so
// wglDeleteContext can free both context and handle without a device context.
HGLRC wglCreateContext(HDC dc) {
    if (!dc || !dc->window->pixelFormatConfig)
        return nullptr;
    Display* display = dc->window->display;
    const GLXContext context =
        glXCreateNewContext(display, dc->window->pixelFormatConfig, GLX_RGBA_TYPE, nullptr, True);
    if (!context)
        return nullptr;
    return new GLContextHandle{display, context};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!dc || !context) {
        Display* display = glXGetCurrentDisplay();
        // With no current context there is no display to ask and nothing to release, which counts
        // as success.
        return !display || glXMakeCurrent(display, None, nullptr);
    }
    return glXMakeCurrent(dc->window->display, dc->window->window, context->context);
}

BOOL wglDeleteContext(HGLRC context) {
    if (!context)
        return FALSE;
    // Released first, since GLX puts off destroying a context for as long as it is current.
    if (glXGetCurrentContext() == context->context)
        wglMakeCurrent(nullptr, nullptr);
    glXDestroyContext(context->display, context->context);
    delete context;
    return TRUE;
}
