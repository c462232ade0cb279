// Pixel formats, rendering contexts and buffer swaps of the saver window, over GLX.

#include <optional>

#include "platform/linux/x11/pixel_formats.h"
#include "platform/linux/x11/x11_window.h"

namespace {

struct WindowVisual {
    int screen;
    VisualID visual;
};

std::optional<WindowVisual> visualOf(const WindowHandle& window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(window.display, window.window, &attributes))
        return std::nullopt;
    return WindowVisual{XScreenNumberOfScreen(attributes.screen),
                        XVisualIDFromVisual(attributes.visual)};
}

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!dc || !descriptor || descriptor->iPixelType != PFD_TYPE_RGBA ||
        !(descriptor->dwFlags & PFD_SUPPORT_OPENGL))
        return 0;
    const auto visual = visualOf(*dc->window);
    if (!visual)
        return 0;
    return closestPixelFormat(dc->window->display, visual->screen, visual->visual,
                              requestOf(*descriptor));
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    const auto visual = dc ? visualOf(*dc->window) : std::nullopt;
    if (!visual)
        return FALSE;
    WindowHandle& window = *dc->window;
    // As on Windows, a window's pixel format is set once.
    if (window.pixelFormat)
        return window.pixelFormat == format;
    const GLXFBConfig config = pixelFormatConfig(window.display, visual->screen, format);
    int configVisual = 0;
    if (!config || glXGetFBConfigAttrib(window.display, config, GLX_VISUAL_ID, &configVisual) ||
        static_cast<VisualID>(configVisual) != visual->visual)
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
        return !display || glXMakeCurrent(display, None, nullptr);
    }
    return glXMakeCurrent(dc->window->display, dc->window->window, context->context);
}

BOOL wglDeleteContext(HGLRC context) {
    if (!context)
        return FALSE;
    if (glXGetCurrentContext() == context->context)
        wglMakeCurrent(nullptr, nullptr);
    glXDestroyContext(context->display, context->context);
    delete context;
    return TRUE;
}
